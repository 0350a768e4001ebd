#pragma once

/// @file
/// Conversion between normalised floats (full scale ±1.0) and the sample formats of media files.
///
/// Conversion to an integer format truncates toward zero, without rounding or dither. It clamps at full
/// scale, and NaN gives silence. Every integer code survives the trip to float and back.

#include <kivcore/export.h>

#include <cstdint>

namespace dsp {

enum class AudioSampleType : int {
    k8Bit = 1,        ///< Unsigned, with silence at 128.
    k16Bit = 2,       ///< Signed.
    k24Bit = 3,       ///< Signed, packed in three bytes, least significant first.
    k32BitFloat = 4,  ///< Normalised already, and never clamped.
};

/// 0 for a value that names no format.
ZERIZIZERID_API unsigned long long GetBytesPerSampleFromSampleType(AudioSampleType type);

/// The smallest format that holds `bits`; more than 24 means float.
ZERIZIZERID_API AudioSampleType GetSampleTypeFromBitsPerSample(int bits);

/// Convert `count` packed samples, whose bytes need no alignment. A `type` that names no format writes
/// nothing.
ZERIZIZERID_API void ConvertBufferToFloats(const void* src, float* dst, int count, AudioSampleType type);
ZERIZIZERID_API void ConvertBufferFromFloats(const float* src, void* dst, int count, AudioSampleType type);

/// The converters of single 8-bit samples. The other formats have the same members, so that a host can
/// pass any of the four to a template.
class ZERIZIZERID_API Type_8Bit {
public:
    /// The storage units that one sample takes.
    static constexpr int kValueMultiplier = 1;

    static void ConvertToNormalizedFloat(const unsigned char* src, float* dst);
    static void ConvertFromNormalizedFloat(const float& src, unsigned char* dst);

    /// Adds a sample to `sum`, which starts at 0 and has a scale of the format's own choosing.
    static void ConvertToNormalizedFloatAverageAdd(const unsigned char* src, float& sum);

    /// Turns the sum of `count` samples into their normalised mean.
    static void ConvertToNormalizedFloatAverageFinish(const float& sum, const int& count, float& dst);
};

/// The converters of single 16-bit samples; see Type_8Bit.
class ZERIZIZERID_API Type_16Bit {
public:
    static constexpr int kValueMultiplier = 1;

    static void ConvertToNormalizedFloat(const std::int16_t* src, float* dst);
    static void ConvertFromNormalizedFloat(const float& src, std::int16_t* dst);
    static void ConvertToNormalizedFloatAverageAdd(const std::int16_t* src, float& sum);
    static void ConvertToNormalizedFloatAverageFinish(const float& sum, const int& count, float& dst);
};

/// The converters of single packed 24-bit samples; see Type_8Bit.
class ZERIZIZERID_API Type_24Bit {
public:
    static constexpr int kValueMultiplier = 3;

    static void ConvertToNormalizedFloat(const unsigned char* src, float* dst);
    static void ConvertFromNormalizedFloat(const float& src, unsigned char* dst);
    static void ConvertToNormalizedFloatAverageAdd(const unsigned char* src, float& sum);
    static void ConvertToNormalizedFloatAverageFinish(const float& sum, const int& count, float& dst);
};

/// The converters of single float samples; see Type_8Bit.
class ZERIZIZERID_API Type_32BitFloat {
public:
    static constexpr int kValueMultiplier = 1;

    static void ConvertToNormalizedFloat(const float* src, float* dst);
    static void ConvertFromNormalizedFloat(const float& src, float* dst);
    static void ConvertToNormalizedFloatAverageAdd(const float* src, float& sum);
    static void ConvertToNormalizedFloatAverageFinish(const float& sum, const int& count, float& dst);
};

}  // namespace dsp
