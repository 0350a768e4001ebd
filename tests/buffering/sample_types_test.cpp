/*
 * Tests the conversion between normalised floats and samples of 8, 16, 24 and 32 bits, plus
 * helpers that interleave scaled channels. Integer formats are run through every code they have,
 * then through values that need truncation, clamping or replacement. Expected values are exact
 * throughout, since the scales are powers of two and the inputs are chosen to fit.
 */
#include <zerizizerid/buffering/sample_types.h>

#include <gtest/gtest.h>
#include <support/samples.h>
#include <zerizizerid/buffering/tuning_helper.h>

#include <limits>
#include <utility>
#include <vector>

namespace dsp::test {
namespace {

using Bytes = std::vector<unsigned char>;
using enum AudioSampleType;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(SampleTypes, EveryCodeScalesExactlyAndSurvivesTheRoundTrip) {
    for (const int bits : {8, 16, 24}) {
        const AudioSampleType type = GetSampleTypeFromBitsPerSample(bits);
        const int fullScale = 1 << (bits - 1);
        // 8-bit samples are unsigned with silence at 128, so code -128 is stored as 0. The wider
        // formats are signed.
        const int bias = bits == 8 ? 128 : 0;
        constexpr int kBatch = 256;

        // One byte of padding in front makes the samples unaligned.
        Bytes bytes(1 + kBatch * GetBytesPerSampleFromSampleType(type));
        Bytes back(bytes.size());
        Samples want(kBatch);
        Samples got(kBatch);
        // The number of codes is a multiple of 256 for each width, so the batches end exactly at
        // full scale.
        for (int first = -fullScale; first < fullScale; first += kBatch) {
            unsigned char* next = bytes.data() + 1;
            for (int i = 0; i < kBatch; ++i) {
                // Exact in float: no code needs more than 24 significant bits, and the divisor is
                // a power of two.
                want[i] = static_cast<float>(first + i) / fullScale;
                // Lowest byte first; the cast keeps 8 bits per round. The 16-bit code -2 becomes
                // FE FF.
                for (int shift = 0; shift < bits; shift += 8)
                    *next++ = static_cast<unsigned char>((first + i + bias) >> shift);
            }
            ConvertBufferToFloats(bytes.data() + 1, got.data(), kBatch, type);
            ConvertBufferFromFloats(got.data(), back.data() + 1, kBatch, type);
            ASSERT_EQ(got, want);
            ASSERT_EQ(back, bytes);
        }
    }
}

TEST(SampleTypes, EncodingTruncatesClampsAndSilencesNan) {
    // Truncation goes towards zero: -0.99999 * 128 = -127.99872 becomes -127, stored as 1 after
    // adding 128, and -1e-7 becomes 0 in all three widths. Positive full scale has no code of its
    // own and takes the highest one, 127 + 128 = 255 for 8 bits.
    const struct {
        float sample;
        int want8;
        int want16;
        Bytes want24;
    } cases[] = {{1, 255, 32767, {0xFF, 0xFF, 0x7F}},
                 {kInfinity, 255, 32767, {0xFF, 0xFF, 0x7F}},
                 {-3, 0, -32768, {0, 0, 0x80}},
                 {-0.99999f, 1, -32767, {0x54, 0, 0x80}},
                 {0.25f, 160, 8192, {0, 0, 0x20}},
                 {-1e-7f, 128, 0, {0, 0, 0}},
                 {kNan, 128, 0, {0, 0, 0}}};
    for (const auto& c : cases) {
        unsigned char got8;
        std::int16_t got16;
        // The multiplier is the number of storage units per sample, which for 24 bits is 3 bytes.
        Bytes got24(Type_24Bit::kValueMultiplier);
        Type_8Bit::ConvertFromNormalizedFloat(c.sample, &got8);
        Type_16Bit::ConvertFromNormalizedFloat(c.sample, &got16);
        Type_24Bit::ConvertFromNormalizedFloat(c.sample, got24.data());
        EXPECT_EQ(got8, c.want8) << c.sample;
        EXPECT_EQ(got16, c.want16) << c.sample;
        EXPECT_EQ(got24, c.want24) << c.sample;
    }
}

// Stores each sample in the given format, checks that it comes back unchanged and averages the
// stored values. The samples must be exactly representable in Format, or the round trip fails. The
// running sum may be in the format's own scale; it counts as a normalised mean only after the
// finishing call.
template <typename Format, typename Unit>
float MeanThrough(const Samples& samples) {
    float sum = 0;
    for (const float sample : samples) {
        Unit stored[Format::kValueMultiplier];
        float restored;
        Format::ConvertFromNormalizedFloat(sample, stored);
        Format::ConvertToNormalizedFloat(stored, &restored);
        EXPECT_EQ(restored, sample);
        Format::ConvertToNormalizedFloatAverageAdd(stored, sum);
    }
    float mean;
    Format::ConvertToNormalizedFloatAverageFinish(sum, static_cast<int>(samples.size()), mean);
    return mean;
}

TEST(SampleTypes, AveragesAreNormalised) {
    // These fit even 8 bits, as 64, -128 and -32 around the centre. Their sum of -0.75 over 3
    // samples gives -0.25 without rounding.
    const Samples samples{0.5f, -1, -0.25f};
    EXPECT_EQ((MeanThrough<Type_8Bit, unsigned char>(samples)), -0.25f);
    EXPECT_EQ((MeanThrough<Type_16Bit, std::int16_t>(samples)), -0.25f);
    EXPECT_EQ((MeanThrough<Type_24Bit, unsigned char>(samples)), -0.25f);
    EXPECT_EQ((MeanThrough<Type_32BitFloat, float>(samples)), -0.25f);
}

TEST(SampleTypes, FloatsPassUnclampedAndUnknownFormatsWriteNothing) {
    const Samples in{2, -3, 0.1f};
    for (const int value : {0, 4, 5}) {
        const auto type = static_cast<AudioSampleType>(value);
        Samples decoded(3);
        Samples encoded(3);
        ConvertBufferToFloats(in.data(), decoded.data(), 3, type);
        ConvertBufferFromFloats(in.data(), encoded.data(), 3, type);
        // For an unknown type the outputs keep their initial zeros, and the sample size is 0.
        // Float data passes through unchanged, including 2 and -3, which lie outside the
        // normalised range.
        EXPECT_EQ(decoded, type == k32BitFloat ? in : Samples(3));
        EXPECT_EQ(encoded, decoded);
        EXPECT_EQ(GetBytesPerSampleFromSampleType(type), type == k32BitFloat ? 4u : 0u);
    }
    // A bit count between two formats takes the next wider one, and one below 8, even a negative
    // one, gives 8 bits.
    for (const auto& [bits, want] : {std::pair{-1, k8Bit}, {9, k16Bit}, {17, k24Bit}, {25, k32BitFloat}})
        EXPECT_EQ(GetSampleTypeFromBitsPerSample(bits), want);
}

TEST(TuningHelper, InterleavesWithTheScaleOf16Bits) {
    using Helper = Tuning_Helper_Type_32BitFloat_32768;
    const struct {
        decltype(&Helper::CopyChannelToInterleavedBuffer) copy;
        float scale;
    } cases[] = {{Helper::CopyChannelToInterleavedBuffer, 0x1p15f},
                 {Helper::CopyChannelToInterleavedBuffer_OptimizeSingleChannel, 0x1p15f},
                 {Helper::CopyChannelToInterleavedBuffer_Divide, 0x1p-15f},
                 {Helper::CopyChannelToInterleavedBuffer_MultDivide, 0x1p-15f}};
    const float in[] = {1, -2};
    for (const auto& c : cases) {
        Samples out(6);
        c.copy(in, out.data(), 2, 1);
        // A stride of 2 from position 3 fills places 3 and 5. Places 2 and 4 must keep their
        // zeros, which shows that neither call writes beyond its own samples.
        c.copy(in, out.data() + 3, 2, 2);
        EXPECT_EQ(out, (Samples{c.scale, -2 * c.scale, 0, c.scale, 0, -2 * c.scale}));
    }
}

}  // namespace
}  // namespace dsp::test
