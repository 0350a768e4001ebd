/*
 * Converts whole buffers between sample rates and reads periodic signals at fractional positions.
 * Both Resample() overloads take one path: work out the output length, size the outputs, design a
 * kernel, then step through the input by sourceRate / targetRate. The kernel is a long windowed
 * sinc that SetOptimalKernel() slices by phase into a table. Interpolating reads depend on that
 * table, so the kernel has to be set before them; a plain copy at a step of 1 does without it.
 */
#include <zerizizerid/resample/resampler.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <stdexcept>

namespace dsp::utility {
namespace {

constexpr int kWholeBufferPhases = 8192;
constexpr float kDefaultQuality = 0.5f;
constexpr float kLeastHalfWidth = 4;
constexpr float kHalfWidthRange = 24;

/// A centred sinc whose taps lie `spacing` radians apart.
///
/// The sines follow sin(a + x) = 2 cos(x) sin(a) - sin(a - x), carried as a difference: for the tiny angles
/// here 2 cos(x) rounds so close to 2 that the plain form would drift off the centre's zero crossing.
std::vector<float> SincByRecurrence(std::size_t length, double spacing) {
    // With an odd length the loop leaves the middle tap alone, so it keeps this 1, the limit of
    // sin(x) / x at 0. Of 5 taps, the loop writes 0 and 4, then 1 and 3.
    std::vector<float> taps(length, 1.0f);
    const std::size_t centre = length / 2;
    const double firstAngle = -static_cast<double>(centre) * spacing;
    const double chord = 2 * std::sin(spacing / 2);
    double sine = std::sin(firstAngle);
    // The rise is sin(a) - sin(a - spacing), here for the first angle. Each step lowers it by
    // chord^2 * sin(a), because 2 - 2 cos(spacing) equals chord^2, so the loop must update it
    // before the sine moves on.
    double rise = chord * std::cos(firstAngle - spacing / 2);
    for (std::size_t i = 0; i < centre; ++i) {
        const double angle = -static_cast<double>(centre - i) * spacing;
        taps[i] = taps[length - 1 - i] = static_cast<float>(sine / angle);
        rise -= chord * chord * sine;
        sine += rise;
    }
    return taps;
}

float HalfWidthFor(const kivcore::checked_value<float>& quality) {
    // A NaN has to be caught here, since clamp would hand it on. Unset or NaN gives 0.5 * 24 + 4 =
    // 16 zero crossings on each side.
    const float wanted = quality && !std::isnan(*quality) ? *quality : kDefaultQuality;
    return std::clamp(wanted, 0.0f, 1.0f) * kHalfWidthRange + kLeastHalfWidth;
}

unsigned ResampledLength(unsigned sourceRate, unsigned targetRate, unsigned numSamples) {
    if (sourceRate == 0) return 0;
    if (sourceRate == targetRate) return numSamples;
    // From 48000 to 44100 Hz, 1000 samples give 918.75, which rounds to 919.
    const double length = std::round(static_cast<float>(targetRate) * static_cast<float>(numSamples) /
                                     static_cast<float>(sourceRate));
    // Converting a double beyond the range of unsigned is undefined, so this check must precede
    // the cast.
    if (length > std::numeric_limits<unsigned>::max()) throw std::length_error("vector<T> too long");
    return static_cast<unsigned>(length);
}

void ResampleChannels(unsigned sourceRate, unsigned targetRate, unsigned numSamples, const float* const* in,
                      std::span<std::vector<float>> out, const kivcore::checked_value<float>& quality) {
    const unsigned outLength = ResampledLength(sourceRate, targetRate, numSamples);
    std::vector<float*> outputs;
    for (auto& channel : out) {
        channel.resize(outLength);
        outputs.push_back(channel.data());
    }
    // This covers an empty input and a target rate of 0, so the step below never divides by 0. The
    // outputs have been emptied by then.
    if (outLength == 0) return;

    Resampler resampler{kWholeBufferPhases};
    // Equal rates make the step exactly 1, which the call below serves by copying, so no kernel is
    // needed.
    if (sourceRate != targetRate)
        resampler.SetOptimalKernel(HalfWidthFor(quality), static_cast<float>(sourceRate),
                                   static_cast<float>(targetRate));
    resampler.InterpolateNSamples(in, static_cast<unsigned>(out.size()), numSamples, 0, outputs.data(), 0,
                                  outLength, static_cast<double>(sourceRate) / targetRate, true);
}

}  // namespace

Resampler::Resampler(int numPhases) : numPhases_(numPhases) {
    assert(numPhases >= 1);
}

Resampler::Resampler(const Resampler&) = default;
Resampler::Resampler(Resampler&&) noexcept = default;
Resampler& Resampler::operator=(const Resampler&) = default;
Resampler& Resampler::operator=(Resampler&&) noexcept = default;
Resampler::~Resampler() = default;

void Resampler::SetOptimalKernel(float halfWidth, float sourceRate, float targetRate) {
    // The negated form refuses a NaN too. The previous kernel then stays in place.
    if (!(halfWidth > 0 && sourceRate > 0 && targetRate > 0)) return;
    // Going down in rate, the kernel widens by this ratio and its cut-off falls by as much. From
    // 48000 to 24000 Hz the ratio is 2, so a half-width of 16 with 8192 phases asks for 2 * 16 * 2
    // * 8192 = 524288 taps. Going up, the ratio stays at 1.
    const float ratio = std::max(sourceRate / targetRate, 1.0f);
    const std::size_t length =
        dsp::detail::PrototypeLength(std::round(2 * halfWidth * ratio * static_cast<float>(numPhases_)));
    std::vector<float> prototype = SincByRecurrence(length, std::numbers::pi / (numPhases_ * double{ratio}));
    dsp::detail::WindowPrototype(prototype);

    // One phase takes about every numPhases_-th tap, so its taps add up to about sum / numPhases_.
    // The factor brings that to 1, which keeps the level of a constant signal. Starting from 0.0
    // makes the addition run in double.
    const double sum = std::accumulate(prototype.begin(), prototype.end(), 0.0);
    table_.Slice(prototype, numPhases_, static_cast<float>(numPhases_ / sum));
}

unsigned Resampler::GetLookAround() const {
    return static_cast<unsigned>(table_.FirstRowLength()) / 2 + 2;
}

float Resampler::InterpolateSingle(const float* x, unsigned count, double pos) const {
    float value = 0;
    float* const out = &value;
    table_.Read({&x, 1}, count, pos, &out, 0);
    return value;
}

void Resampler::InterpolateNSamples(const float* const* in, unsigned numChannels, unsigned inLength,
                                    double pos, float* const* out, unsigned outOffset, unsigned outCount,
                                    double step, bool copyAtUnitStep) const {
    if (outCount == 0) return;
    if (step != 1 || !copyAtUnitStep) {
        table_.ReadRun({in, numChannels}, inLength, pos, step, out, outOffset, outCount);
        return;
    }
    // For positions from 0 up, 2.4 becomes 2 and 2.5 becomes 3; the copy drops the fraction.
    const auto nearest = static_cast<std::int64_t>(pos + 0.5);
    for (unsigned channel = 0; channel < numChannels; ++channel)
        dsp::detail::CopyPeriodic({in[channel], inLength}, nearest, {out[channel] + outOffset, outCount});
}

void Resample(unsigned sourceRate, unsigned targetRate, unsigned numSamples, const float* in,
              kivcore::utility::SmallBlockAllocator::vector<float>& out,
              const kivcore::checked_value<float>& quality) {
    ResampleChannels(sourceRate, targetRate, numSamples, &in, {&out, 1}, quality);
}

void Resample(
    unsigned sourceRate, unsigned targetRate, unsigned numSamples, unsigned numChannels,
    const float* const* in,
    kivcore::utility::SmallBlockAllocator::vector<kivcore::utility::SmallBlockAllocator::vector<float>>& out,
    const kivcore::checked_value<float>& quality) {
    // ResampleChannels() takes its channel count from the size of `out`, so this has to come
    // first.
    out.resize(numChannels);
    ResampleChannels(sourceRate, targetRate, numSamples, in, out, quality);
}

}  // namespace dsp::utility
