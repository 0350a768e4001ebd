/*
 * Converts samples between packed storage and normalised floats. Each Pcm struct knows how to load
 * and store the bytes of one code, and inherits the scaling and clamping from SignedCodes.
 * Decode() and Encode() join the two in a loop; the buffer functions pick the format once, outside
 * that loop, and the single-sample converters for the integer formats run it with a count of 1.
 * Averaging takes an Add step per sample and then one Finish step, and both must agree on the
 * scale of the sum.
 */
#include <zerizizerid/buffering/sample_types.h>

#include <kivaccelerate/copy.h>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace dsp {
namespace {

/// The codes of a signed format of `kBits` bits.
template <int kBits>
struct SignedCodes {
    // Half the number of codes, which run from -kFullScale to kFullScale - 1: for 16 bits, from
    // -32768 to 32767.
    static constexpr std::int32_t kFullScale = std::int32_t{1} << (kBits - 1);

    // The factor is a power of two and so exact as a float, which is why the product loses
    // nothing. For 16 bits, -32768 gives -1.0 and 16384 gives 0.5.
    static float Normalize(float code) { return code * (1.0f / kFullScale); }

    // NaN and out-of-range values are dealt with before the cast, because casting them to an
    // integer is undefined. At 16 bits, 0.5 gives 16384, and -0.00004 gives -1.31, which the cast
    // cuts to -1.
    static std::int32_t Quantize(float sample) {
        if (std::isnan(sample)) return 0;
        // The positive side has one code fewer: 1.0 would scale to 32768 at 16 bits, which narrows
        // to -32768 when stored.
        if (sample >= 1.0f) return kFullScale - 1;
        if (sample <= -1.0f) return -kFullScale;
        return static_cast<std::int32_t>(sample * kFullScale);
    }
};

struct Pcm8 : SignedCodes<8> {
    static constexpr std::size_t kBytes = 1;

    // Stored bytes are offset by 128, so 0 loads as -128, 128 as 0 and 255 as 127. Store() adds
    // the same offset back.
    static float Load(const unsigned char* bytes) { return static_cast<float>(*bytes - kFullScale); }
    static void Store(std::int32_t code, unsigned char* bytes) {
        *bytes = static_cast<unsigned char>(code + kFullScale);
    }
};

struct Pcm16 : SignedCodes<16> {
    static constexpr std::size_t kBytes = 2;

    static float Load(const void* bytes) {
        std::int16_t code;
        // The bytes may lie at an odd address, so they are copied rather than read through an
        // int16_t pointer. The byte order is that of the machine.
        std::memcpy(&code, bytes, kBytes);
        return code;
    }

    static void Store(std::int32_t code, void* bytes) {
        const auto narrow = static_cast<std::int16_t>(code);
        std::memcpy(bytes, &narrow, kBytes);
    }
};

struct Pcm24 : SignedCodes<24> {
    static constexpr std::size_t kBytes = 3;

    static float Load(const unsigned char* bytes) {
        // Only the top byte is made signed, and its shift carries the sign into the upper bits: FF
        // FF FF becomes 65535 | -65536, which is -1. A float holds every 24-bit integer exactly.
        return static_cast<float>(bytes[0] | bytes[1] << 8 | static_cast<std::int8_t>(bytes[2]) << 16);
    }

    static void Store(std::int32_t code, unsigned char* bytes) {
        // Each cast keeps the low eight bits, so -2 is stored as FE FF FF.
        bytes[0] = static_cast<unsigned char>(code);
        bytes[1] = static_cast<unsigned char>(code >> 8);
        bytes[2] = static_cast<unsigned char>(code >> 16);
    }
};

template <typename Format>
void Decode(const void* src, float* dst, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(src);
    for (std::size_t i = 0; i < count; ++i)
        dst[i] = Format::Normalize(Format::Load(bytes + i * Format::kBytes));
}

template <typename Format>
void Encode(const float* src, void* dst, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(dst);
    for (std::size_t i = 0; i < count; ++i)
        Format::Store(Format::Quantize(src[i]), bytes + i * Format::kBytes);
}

void CopyFloats(const void* src, void* dst, std::size_t count) {
    // Copying bytes instead of floats asks for no float alignment on either side.
    kivaccelerate::utility::Copy(count * sizeof(float), static_cast<const std::byte*>(src),
                                 static_cast<std::byte*>(dst));
}

}  // namespace

unsigned long long GetBytesPerSampleFromSampleType(AudioSampleType type) {
    switch (type) {
        case AudioSampleType::k8Bit: return Pcm8::kBytes;
        case AudioSampleType::k16Bit: return Pcm16::kBytes;
        case AudioSampleType::k24Bit: return Pcm24::kBytes;
        case AudioSampleType::k32BitFloat: return sizeof(float);
    }
    return 0;
}

AudioSampleType GetSampleTypeFromBitsPerSample(int bits) {
    // Sizes between formats go up, so 12 bits give k16Bit; zero and negative values give k8Bit.
    if (bits <= 8) return AudioSampleType::k8Bit;
    if (bits <= 16) return AudioSampleType::k16Bit;
    if (bits <= 24) return AudioSampleType::k24Bit;
    return AudioSampleType::k32BitFloat;
}

void ConvertBufferToFloats(const void* src, float* dst, int count, AudioSampleType type) {
    // A negative count would turn into a huge one when converted to std::size_t below.
    if (count <= 0) return;
    switch (type) {
        case AudioSampleType::k8Bit: return Decode<Pcm8>(src, dst, count);
        case AudioSampleType::k16Bit: return Decode<Pcm16>(src, dst, count);
        case AudioSampleType::k24Bit: return Decode<Pcm24>(src, dst, count);
        case AudioSampleType::k32BitFloat: return CopyFloats(src, dst, count);
    }
}

void ConvertBufferFromFloats(const float* src, void* dst, int count, AudioSampleType type) {
    if (count <= 0) return;
    switch (type) {
        case AudioSampleType::k8Bit: return Encode<Pcm8>(src, dst, count);
        case AudioSampleType::k16Bit: return Encode<Pcm16>(src, dst, count);
        case AudioSampleType::k24Bit: return Encode<Pcm24>(src, dst, count);
        case AudioSampleType::k32BitFloat: return CopyFloats(src, dst, count);
    }
}

void Type_8Bit::ConvertToNormalizedFloat(const unsigned char* src, float* dst) {
    Decode<Pcm8>(src, dst, 1);
}

void Type_8Bit::ConvertFromNormalizedFloat(const float& src, unsigned char* dst) {
    Encode<Pcm8>(&src, dst, 1);
}

void Type_8Bit::ConvertToNormalizedFloatAverageAdd(const unsigned char* src, float& sum) {
    // The sum holds raw codes, and the scaling waits for the Finish step. Whole numbers stay exact
    // in a float up to 2^24.
    sum += Pcm8::Load(src);
}

void Type_8Bit::ConvertToNormalizedFloatAverageFinish(const float& sum, const int& count, float& dst) {
    // For codes 64 and 0 the sum is 64, the mean 32 and the result 32 / 128 = 0.25. The count must
    // not be 0.
    dst = Pcm8::Normalize(sum / static_cast<float>(count));
}

void Type_16Bit::ConvertToNormalizedFloat(const std::int16_t* src, float* dst) {
    Decode<Pcm16>(src, dst, 1);
}

void Type_16Bit::ConvertFromNormalizedFloat(const float& src, std::int16_t* dst) {
    Encode<Pcm16>(&src, dst, 1);
}

void Type_16Bit::ConvertToNormalizedFloatAverageAdd(const std::int16_t* src, float& sum) {
    // Raw codes again: even at full scale, 512 samples reach just 2^24 and add up without
    // rounding.
    sum += Pcm16::Load(src);
}

void Type_16Bit::ConvertToNormalizedFloatAverageFinish(const float& sum, const int& count, float& dst) {
    dst = Pcm16::Normalize(sum / static_cast<float>(count));
}

void Type_24Bit::ConvertToNormalizedFloat(const unsigned char* src, float* dst) {
    Decode<Pcm24>(src, dst, 1);
}

void Type_24Bit::ConvertFromNormalizedFloat(const float& src, unsigned char* dst) {
    Encode<Pcm24>(&src, dst, 1);
}

void Type_24Bit::ConvertToNormalizedFloatAverageAdd(const unsigned char* src, float& sum) {
    // This sum is normalised as it grows, unlike those of the 8-bit and 16-bit formats, so the
    // Finish step only divides.
    sum += Pcm24::Normalize(Pcm24::Load(src));
}

void Type_24Bit::ConvertToNormalizedFloatAverageFinish(const float& sum, const int& count, float& dst) {
    dst = sum / static_cast<float>(count);
}

void Type_32BitFloat::ConvertToNormalizedFloat(const float* src, float* dst) {
    *dst = *src;
}

void Type_32BitFloat::ConvertFromNormalizedFloat(const float& src, float* dst) {
    *dst = src;
}

void Type_32BitFloat::ConvertToNormalizedFloatAverageAdd(const float* src, float& sum) {
    sum += *src;
}

void Type_32BitFloat::ConvertToNormalizedFloatAverageFinish(const float& sum, const int& count, float& dst) {
    dst = sum / static_cast<float>(count);
}

}  // namespace dsp
