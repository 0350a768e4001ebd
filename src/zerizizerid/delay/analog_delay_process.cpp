/*
 * Runs audio through one circular delay line per channel and adds the delayed signal to the dry
 * one. Process cuts a block into chunks sized by the transport, so that a chunk's taps can be read
 * before its samples are recorded. RunLines fills each live channel's `wet` and records the driven
 * input plus feedback; Spread and Mix then rework `wet`, and come after it so that width, limiting
 * and wet gain stay out of the feedback.
 */
#include <zerizizerid/delay/analog_delay.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/statistics.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <cmath>

namespace dsp::analogdelay {
namespace {

namespace vec = kivaccelerate::utility;
using kivcore::utility::ChannelFlags;

constexpr unsigned kLastMode = 2;

// Passes through y[1] at fraction 0 and y[2] at fraction 1. For 0, 1, 2, 3 at 0.5 the coefficients
// are 2, -3 and 2, and the result is 1.5.
float Cubic(const float* y, float fraction) {
    const float cubic = y[3] - y[2] - y[0] + y[1];
    const float square = y[0] - y[1] - cubic;
    const float linear = y[2] - y[0];
    return ((cubic * fraction + square) * fraction + linear) * fraction + y[1];
}

float ReadTap(std::span<const float> line, double position) {
    const auto whole = static_cast<std::ptrdiff_t>(position);
    const auto fraction = static_cast<float>(position - static_cast<double>(whole));
    const std::ptrdiff_t length = std::ssize(line);
    if (whole >= 1 && whole + 2 < length) return Cubic(&line[whole - 1], fraction);

    std::array<float, 4> wrapped;
    // Adding the length keeps the index from going negative at position 0. At 99.5 in a line of
    // 100 the four are 98, 99, 0 and 1.
    for (std::ptrdiff_t k = 0; k < 4; ++k) wrapped[k] = line[(whole - 1 + k + length) % length];
    return Cubic(wrapped.data(), fraction);
}

void Record(std::span<const float> samples, std::span<float> line, std::size_t index) {
    const std::size_t beforeWrap = std::min(samples.size(), line.size() - index);
    std::ranges::copy(samples.first(beforeWrap), line.subspan(index).begin());
    std::ranges::copy(samples.subspan(beforeWrap), line.begin());
}

// The pieces meet: at 1, the excess of 0.05 is halved and gives 0.975, the ceiling. At 0.975 the
// result is 0.97.
float SoftLimit(float sample) {
    constexpr float kKnee = 0.95f;
    constexpr float kCeiling = 0.975f;
    const float magnitude = std::abs(sample);
    if (magnitude < kKnee) return sample;
    if (magnitude > 1) return std::copysign(kCeiling, sample);
    const float excess = magnitude - kKnee;
    const float relative = excess / (1 - kKnee);
    return std::copysign(excess / (relative * relative + 1) + kKnee, sample);
}

}  // namespace

void AnalogDelayDSP::Process(const float* const* in, float** out, int frames, ChannelFlags inSilence,
                             ChannelFlags& outSilence) {
    const std::size_t total = std::max(frames, 0);
    const bool hasWork = total > 0 && !inSilence.Contains(ChannelFlags::FirstBits(channels_.size()));
    if (hasWork && mode_ > kLastMode) return;

    const kivaccelerate::DenormalGuard guard;
    // Each output sample is written after its input sample has been read, so a copy of the input may lie in
    // `out`.
    for (std::size_t c = 0; c < channels_.size(); ++c)
        if (!inSilence.Test(c)) channels_[c].input = dsp::detail::AdmitIntoOutput({in[c], total}, out[c]);
    // RunLines does not refresh a silent channel's `wet`, so both channels must be live to be
    // blended.
    const bool spreads = channels_.size() == 2 && !inSilence.Test(0) && !inSilence.Test(1);
    for (std::size_t first = 0; first < total;) {
        // Asked again for each chunk, since a glide changes the lag. It is at least 1, so the loop
        // ends.
        const std::size_t count = std::min(transport_.IndependentFrames(), total - first);
        RunLines(first, count, inSilence);
        if (spreads) Spread(count);
        for (std::size_t c = 0; c < channels_.size(); ++c)
            if (!inSilence.Test(c))
                Mix({channels_[c].wet.data(), count}, channels_[c].input + first, out[c] + first);
        first += count;
    }
    outSilence = inSilence;
}

void AnalogDelayDSP::RunLines(std::size_t first, std::size_t frames, ChannelFlags skipped) {
    // Taken before Advance moves it: the chunk is recorded from where it began.
    const std::size_t writeIndex = transport_.WriteIndex();
    std::array<double, detail::kChunkFrames> positions;
    transport_.Advance({positions.data(), frames});

    std::array<float, detail::kChunkFrames> storage;
    const std::span recorded{storage.data(), frames};
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        Channel& channel = channels_[c];
        if (skipped.Test(c)) {
            // The channels share one write index, so a silent one records zeros over its old
            // audio.
            std::ranges::fill(recorded, 0.0f);
        } else {
            for (std::size_t i = 0; i < frames; ++i) channel.wet[i] = ReadTap(channel.line, positions[i]);
            Saturate(channel, channel.input + first, recorded);
        }
        Record(recorded, channel.line, writeIndex);
    }
}

// Feedback goes through the shaper and filter again on each pass. At 50 percent a tap of 0.4 adds
// 0.2.
void AnalogDelayDSP::Saturate(Channel& channel, const float* in, std::span<float> recorded) const {
    vec::MulConstant(recorded.size(), in, recorded.data(), wetDrive_);
    vec::AddProductConstant(recorded.size(), channel.wet.data(), recorded.data(), feedbackPercent_ * 0.01f);
    shaper_.Process(mode_, recorded);
    const auto frames = static_cast<unsigned>(recorded.size());
    dsp::detail::ProcessAdmitted(*channel.filter, frames, recorded.data(), recorded.data());
}

// At 100 percent the channels stay as they are, and at 0 both become their mean. At 200 percent, 1
// and 0 become 1.5 and -0.5.
void AnalogDelayDSP::Spread(std::size_t frames) {
    const float factor = spreadPercent_ / 100;
    float* left = channels_[0].wet.data();
    float* right = channels_[1].wet.data();
    for (std::size_t i = 0; i < frames; ++i) {
        const float side = (left[i] - right[i]) * factor;
        const float mid = left[i] + right[i];
        left[i] = (mid + side) * 0.5f;
        right[i] = (mid - side) * 0.5f;
    }
}

void AnalogDelayDSP::Mix(std::span<float> wet, const float* in, float* out) {
    // Above 100 percent the repeats can grow. This limits just what is heard, as the line is
    // already recorded.
    if (feedbackPercent_ > 100) std::ranges::transform(wet, wet.begin(), SoftLimit);
    vec::MulConstant_InPlace(wet.size(), wet.data(), wetOutPercent_ * 0.01f * wetOutAdjust_);
    vec::MulConstant(wet.size(), in, out, dryOutPercent_ * 0.01f);
    // Measured before the wet signal is added, while `out` holds the dry one alone.
    dryPeak_ = std::max(dryPeak_, vec::MaxAbs(wet.size(), out));
    wetPeak_ = std::max(wetPeak_, vec::MaxAbs(wet.size(), wet.data()));
    vec::Add_InPlace(wet.size(), wet.data(), out);
}

}  // namespace dsp::analogdelay
