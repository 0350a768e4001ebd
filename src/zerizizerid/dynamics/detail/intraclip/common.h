#pragma once

/// @file
/// What the stages of the clip leveller share.

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/ordinary_samples.h>
#include <zerizizerid/dynamics/intra_clip_param.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

namespace dsp::intraclip {

using Curve = kivaccelerate::AlignedVector<float>;

inline constexpr float kSilenceDb = -140;
inline constexpr float kSilentAmplitude = 1e-7f;

/// Where the record's fields together drive a gain, a sample or a shown value past the floats, it is held at
/// the largest float of its sign, and a shown NaN at 0: only where the value would otherwise have been
/// infinite or NaN. The limiter meets each sample a look-ahead before it comes out, so a stream that stops
/// within that time of the first value held ends on other samples than it would have without the hold;
/// those were finite only because the first infinite one had yet to come out.
inline constexpr float kLargestFloat = std::numeric_limits<float>::max();

/// A gain held within the floats.
inline float HeldGain(float gain) {
    return std::min(gain, kLargestFloat);
}

struct StreamFormat {
    int FramesIn(float ms) const { return RoundHalfUp(sampleRate * ms / 1000); }

    int numChannels;
    float sampleRate;
    int blockSize;
};

/// Positions, and the distances between them, count frames modulo 2^31.
constexpr std::int32_t Wrap(std::int64_t position) {
    return static_cast<std::int32_t>(position & 0x7FFFFFFF);
}

/// The figures of one analysis frame, in dB.
struct Segment {
    float loudness = 0;
    float floor = 0;
    float peak = 0;
    std::int32_t position = -1;
};

/// A one-pole smoother by which a change falls to 1 % in the time given.
class Smoother {
public:
    Smoother() = default;
    Smoother(float ms, float stepsPerSecond)
        : factor_(std::pow(100.0f, -1 / (ms * stepsPerSecond * 0.001f))) {}

    /// With a target and a value from 0 to the largest float, and a factor from 0 to 1, as every time that
    /// runs gives, the result never rounds past the largest float.
    float Toward(float target, float value) const { return value * factor_ + target * (1 - factor_); }

private:
    float factor_ = 0;
};

/// A parabola between the whole powers of two, within 0.3 %. From 2^-126 down it gives 0, from 2^128 up an
/// infinity, and for NaN 0.
inline float FastPow2(float exponent) {
    // Every exponent from -127 to -126 gives 0 already, from the bits of a zero power; a lower one would run
    // the exponent field below 0, and one beyond 128 past the infinities.
    constexpr float kSilentExponent = -126.5f;
    constexpr float kInfiniteExponent = 128;
    exponent = std::min(std::max(kSilentExponent, exponent), kInfiniteExponent);
    const std::int64_t whole = std::int64_t{SaturatingCast(exponent)} - (exponent < 0 ? 1 : 0);
    const float fraction = exponent - static_cast<float>(whole);
    const auto power = std::bit_cast<float>(static_cast<std::uint32_t>(whole + 127) << 23);
    return ((0.33977f * fraction + 0.66023f) * fraction + 1) * power;
}

/// Within 0.3 % from -758 dB to +770 dB; 0 from -759 dB down, and for NaN.
inline float FastDbToGain(float db) {
    constexpr float kOctavesPerDb = 0.1660964f;
    return FastPow2(db * kOctavesPerDb);
}

/// A slice that the gain stages work on in place. Its samples, ordinary as they come from the input, stay
/// within the floats however far the gains raise them.
class Slice {
public:
    Slice(std::span<float* const> channels, int frames, const IntraClipParam& params)
        : channels_(channels), frames_(frames), displayMode_(params.displayMode) {}

    float* const* Channels() const { return channels_.data(); }
    int Frames() const { return frames_; }

    /// Returns the first Frames() of `buffer`, holding the largest magnitude of each frame.
    std::span<float> Levels(Curve& buffer) const;
    std::span<float> LevelsDb(Curve& buffer) const;

    /// Multiplies by `gains`, which are finite and not negative, and holds a product that leaves the floats
    /// at the largest one of its sign.
    void Scale(std::span<const float> gains);

    /// After the samples have been swapped for ones held back, which are only known to be within the floats.
    void Replaced() { reach_ = kLargestFloat; }

    /// The channel that shows the curve of `mode`; empty unless that is on display and there is a channel for
    /// it.
    std::span<float> DisplayOf(IntraClipParam::Display mode) const;

private:
    std::span<float* const> Processed() const {
        return displayMode_ == IntraClipParam::kAudio ? channels_ : channels_.first(1);
    }

    std::span<float* const> channels_;
    int frames_;
    std::int32_t displayMode_;
    /// No sample lies further from 0: while the gains keep it within the floats, no sample needs holding.
    double reach_ = kivaccelerate::utility::kOrdinaryLimit;
};

/// Holds each value of a display curve within the floats, and shows a NaN as 0.
void HoldShown(std::span<float> display);

}  // namespace dsp::intraclip
