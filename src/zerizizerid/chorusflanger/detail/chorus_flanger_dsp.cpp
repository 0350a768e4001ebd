/*
 * Runs the chorus and flanger in passes of at most 32 frames, in place on the caller's arrays.
 * Each pass appends the input to a ring, conditions it there, reads a moving tap into wet_ and
 * feeds part of it back, then shapes the wet signal and mixes it with the dry one. The caller's
 * arrays hold the dry signal until Mix(), so conditioning touches only what enters the delay. With
 * preMono, ring 0 and wet channel 0 serve all channels. Configure() has to run before the first
 * block.
 */
#include <zerizizerid/chorusflanger/detail/chorus_flanger_dsp.h>

#include <kivaccelerate/arithmetic.h>
#include <zerizizerid/framework/audio_processor.h>

#include <numbers>
#include <span>
#include <utility>

namespace dsp::chorusflangerdsp {
namespace {

namespace vec = kivaccelerate::utility;

constexpr unsigned kPassFrames = 32;
constexpr int kMaxDelayFrames = 32768;

/// Any closer, and the interpolation kernel would reach past the newest sample.
constexpr float kMinInterpolatedDelayFrames = 8;

// In frames of delay per frame, so the tap reads at 0.9 to 1.1 times normal speed. Going from 480
// to 960 frames back takes 4800 frames.
constexpr float kMaxDelaySlope = 0.1f;
constexpr float kGainGlidePerSecond = 5;
constexpr float kWetRisePerSecond = 5;
constexpr float kEnvelopeSeconds = 0.005f;
constexpr float kPhaseStepPerDepth = 0.2f;

/// A recursive sine that takes up its phase `elapsedFrames` after 0.
class SinGenerator {
public:
    SinGenerator(float hz, float sampleRate, double elapsedFrames) {
        const double step = hz * (2 * std::numbers::pi_v<float>) / sampleRate;
        coefficient_ = 2 * std::cos(step);
        // The recurrence needs the two values before the first one, so that the first Next()
        // returns the sine at `elapsedFrames` itself.
        previous_ = std::sin(step * elapsedFrames - step);
        beforePrevious_ = std::sin(step * elapsedFrames - 2 * step);
    }

    double Next() {
        beforePrevious_ = std::exchange(previous_, coefficient_ * previous_ - beforePrevious_);
        return previous_;
    }

private:
    double coefficient_;
    double previous_;
    double beforePrevious_;
};

float Approach(float value, float goal, float maxStep) {
    // Stops at the goal and never oversteps it: from 0.9 toward 1 with a step of 0.5 gives 1.
    return value < goal ? std::min(goal, value + maxStep) : std::max(goal, value - maxStep);
}

float Polarity(unsigned channel) {
    return channel % 2 == 0 ? 1.0f : -1.0f;
}

}  // namespace

void ChorusFlangerDsp::Configure(unsigned channels, float sampleRate, unsigned maxBlockSize,
                                 int kernelLength) {
    sampleRate_ = sampleRate;
    // Room for the longest delay, a full block and half the kernel. A block of 512 with a kernel
    // length of 16 would give 512 + 8 + 1 + 32768 = 33289.
    const int capacity = static_cast<int>(maxBlockSize) + (kernelLength + 1) / 2 + 1 + kMaxDelayFrames;
    history_.SetTailMode(static_cast<int>(channels), 0, capacity, 0, true);
    wet_.SetTailMode(static_cast<int>(channels), 0, kPassFrames, 0, true);
    channels_.assign(channels, Channel{});
    // A sample counter of 0 makes the next pass take the voice's targets at once. current_ is left
    // alone, so the dry gain and the feedback glide on.
    voiceState_ = {};
    envelopeSmoothing_ = AudioProcessor::TimeToIirA(kEnvelopeSeconds, sampleRate);
    // The smoothing factors depend on the sample rate, so both are derived again from the stored
    // cutoffs.
    SetLowCutoff(lowCutoff_);
    SetHighCutoff(highCutoff_);
}

void ChorusFlangerDsp::SetLowCutoff(float cutoff) {
    lowCutoff_ = cutoff;
    lowSmoothing_ = AudioProcessor::TimeToIirA(1 / cutoff, sampleRate_);
}

void ChorusFlangerDsp::SetHighCutoff(float cutoff) {
    highCutoff_ = cutoff;
    highSmoothing_ = AudioProcessor::TimeToIirA(2 / cutoff, sampleRate_);
}

void ChorusFlangerDsp::ProcessBlock(const Interpolator& interpolator, float* const* io, unsigned frames) {
    // MixDown() divides by the channel count and writes ring 0, so it needs at least one channel.
    if (channels_.empty()) return;
    for (unsigned first = 0; first < frames; first += kPassFrames) {
        const unsigned count = std::min(kPassFrames, frames - first);
        ProcessPass(interpolator, io, first, count);
        // The second step of a longer block. At 48 kHz a step is 0.0033, so one block of 64 frames
        // moves a gain by up to four steps, and two blocks of 32 by two.
        if (frames > kPassFrames) Smooth(count);
    }
}

void ChorusFlangerDsp::ProcessPass(const Interpolator& interpolator, float* const* io, unsigned first,
                                   unsigned frames) {
    // Kept from before ReadVoice() advances it, so that the tremolo starts at the same frame as
    // the swing.
    const std::uint32_t counter = voiceState_.sampleCounter;
    if (counter == 0) current_.voice = target.voice;
    Smooth(frames);

    // The total is read before the append, when it still marks where the first frame of this pass
    // will land.
    const Pass pass{io, first, frames, Wrapped(history_.GetTotal()),
                    preMono ? 1 : static_cast<unsigned>(channels_.size())};
    history_.AppendCircular(io, frames, static_cast<int>(first));
    if (preMono) MixDown(pass);
    for (unsigned c = 0; c < pass.voicedChannels; ++c) Condition(pass, c);

    ReadVoice(interpolator, pass);
    if (current_.voice.gainModDepth != 0) ModulateGain(pass, counter);
    for (unsigned c = 0; c < pass.voicedChannels; ++c) {
        SaturateAndScale(pass, c);
        Enhance(pass, c);
    }
    Mix(pass);
}

void ChorusFlangerDsp::Smooth(unsigned frames) {
    const float maxStep = kGainGlidePerSecond * (static_cast<float>(frames) / sampleRate_);
    const float wetGain = Approach(current_.voice.wetGain, target.voice.wetGain, maxStep);
    // The other voice settings jump to their targets; only the wet gain is put back to its glided
    // value. The delay has its own limit in NextDelayFrames().
    current_.voice = target.voice;
    current_.voice.wetGain = wetGain;
    current_.dryGain = Approach(current_.dryGain, target.dryGain, maxStep);
    current_.feedback = Approach(current_.feedback, target.feedback, maxStep);
}

void ChorusFlangerDsp::MixDown(const Pass& pass) {
    const float scale = 1 / static_cast<float>(channels_.size());
    float* ring = history_.GetPointer()[0];
    for (unsigned k = 0; k < pass.frames; ++k) {
        float sum = 0;
        for (std::size_t c = 0; c < channels_.size(); ++c) sum += pass.io[c][pass.first + k];
        ring[Wrapped(pass.ringStart + k)] = sum * scale;
    }
}

void ChorusFlangerDsp::Condition(const Pass& pass, unsigned channel) {
    const float maxRise = transientSpeed / sampleRate_;
    float* ring = history_.GetPointer()[channel];
    Channel state = channels_[channel];
    for (unsigned k = 0; k < pass.frames; ++k) {
        float& sample = ring[Wrapped(pass.ringStart + k)];
        state.suppressor.Follow(CompressedLevel(sample), envelopeSmoothing_, maxRise);
        // An onset is turned down by the fourth power of the envelopes' ratio: a slow one at 0.25
        // under a fast one at 0.5 gives 1/16.
        state.firstLowPass +=
            (sample * state.suppressor.SuppressionGain() - state.firstLowPass) * lowSmoothing_;
        state.secondLowPass += (state.firstLowPass - state.secondLowPass) * highSmoothing_;
        // Taking a second low-pass away from the first leaves a band between the two cutoffs.
        sample = state.firstLowPass - state.secondLowPass;
    }
    channels_[channel] = state;
}

void ChorusFlangerDsp::ReadVoice(const Interpolator& interpolator, const Pass& pass) {
    SinGenerator oscillator(current_.voice.rateHz, sampleRate_, voiceState_.sampleCounter);
    // Goes frame by frame because a delay under 32 frames reads echoes that FeedBack() stored
    // earlier in the same pass.
    for (unsigned k = 0; k < pass.frames; ++k) {
        const auto swing = static_cast<float>(oscillator.Next());
        ReadTap(interpolator, pass, k, NextDelayFrames(swing));
        if (current_.feedback != 0) FeedBack(pass, k);
        voiceState_.phase += current_.voice.depth * kPhaseStepPerDepth * swing;
    }
    voiceState_.sampleCounter += pass.frames;
}

float ChorusFlangerDsp::NextDelayFrames(float oscillator) {
    float seconds = current_.voice.delaySeconds;
    if (pitchMode) seconds *= current_.voice.depth * oscillator + 1;

    float& last = voiceState_.lastDelaySeconds;
    const float maxStep = kMaxDelaySlope / sampleRate_;
    // Without an earlier frame there is nothing to glide from, so the first delay is taken as it
    // is.
    if (last != 0) utility::Clamp(seconds, last - maxStep, last + maxStep);
    last = seconds;
    return utility::Clamped(seconds * sampleRate_, pitchMode ? kMinInterpolatedDelayFrames : 0.0f,
                            kMaxDelayFrames);
}

void ChorusFlangerDsp::ReadTap(const Interpolator& interpolator, const Pass& pass, unsigned frame,
                               float delayFrames) {
    const unsigned capacity = history_.GetTotalSize();
    // A delay of 100.25 gives a lag of 101, and the position below adds 0.75 to that index, which
    // lands 100.25 frames back. The lag is at least 1, so the frame being written is never the
    // index.
    const unsigned lag = static_cast<unsigned>(delayFrames) + 1;
    // Adding the capacity first keeps the unsigned difference from dropping below zero, and the
    // sum stays under two turns, as Wrapped() requires.
    const unsigned index = Wrapped(Wrapped(pass.ringStart + frame) + capacity - lag);
    if (pitchMode) {
        const float position = (static_cast<float>(lag) - delayFrames) + static_cast<float>(index);
        interpolator.InterpolateNSamples(history_.GetPointer(), static_cast<int>(pass.voicedChannels),
                                         static_cast<int>(capacity), position, wet_.GetPointer(),
                                         static_cast<int>(frame));
        return;
    }
    const auto gain = static_cast<float>(std::cos(voiceState_.phase));
    for (unsigned c = 0; c < pass.voicedChannels; ++c)
        wet_.GetPointer()[c][frame] = history_.GetPointer()[c][index] * gain;
}

// With feedback, what is heard is not the tap but what it added to the ring.
void ChorusFlangerDsp::FeedBack(const Pass& pass, unsigned frame) {
    for (unsigned c = 0; c < pass.voicedChannels; ++c) {
        float& stored = history_.GetPointer()[c][Wrapped(pass.ringStart + frame)];
        float& wet = wet_.GetPointer()[c][frame];
        // With 0.1 in the ring, a tap of 0.4 and a feedback of 0.5, the ring becomes 0.3 and the
        // wet sample 0.2.
        const float conditioned = stored;
        stored += current_.feedback * wet;
        wet = stored - conditioned;
    }
}

void ChorusFlangerDsp::ModulateGain(const Pass& pass, std::uint32_t counter) {
    SinGenerator oscillator(current_.voice.gainModRateHz, sampleRate_, counter);
    for (unsigned k = 0; k < pass.frames; ++k) {
        // Swings around 1: a depth of 0.3 moves the gain between 0.7 and 1.3.
        const auto gain = static_cast<float>(current_.voice.gainModDepth * oscillator.Next() + 1.0);
        for (unsigned c = 0; c < pass.voicedChannels; ++c) wet_.GetPointer()[c][k] *= gain;
    }
}

void ChorusFlangerDsp::SaturateAndScale(const Pass& pass, unsigned channel) {
    const std::span wet = wet_.GetChannel(channel).first(pass.frames);
    const float curvature = current_.voice.saturation * current_.voice.saturation;
    // Small samples pass almost unchanged and large ones grow like a square root: at a saturation
    // of 1, 0.75 becomes 0.5 and 2 becomes 1. Negative samples stay as they are, so the curve is
    // lopsided.
    if (curvature != 0) {
        for (float& sample : wet)
            if (sample > 0) sample /= std::sqrt(sample * curvature + 0.25f) + 0.5f;
    }
    vec::MulConstant_InPlace(wet.size(), wet.data(), Polarity(channel) * current_.voice.wetGain);
}

void ChorusFlangerDsp::Enhance(const Pass& pass, unsigned channel) {
    const float dryRise = transientSpeed / sampleRate_;
    const float wetRise = kWetRisePerSecond / sampleRate_;
    // With preMono, the gain found on channel 0 is applied to all channels, which keeps their
    // balance.
    const std::span outputs{pass.io + channel, preMono ? channels_.size() : 1};
    float* wet = wet_.GetPointer()[channel];
    Channel state = channels_[channel];
    for (unsigned k = 0; k < pass.frames; ++k) {
        // Has to be read before the loop below scales this same sample.
        const float dryLevel = CompressedLevel(pass.io[channel][pass.first + k]);
        state.dryOnsets.Follow(dryLevel, envelopeSmoothing_, dryRise);
        const float dryGain = state.dryOnsets.EnhancementGain(dryEnhancement);
        for (float* output : outputs) output[pass.first + k] *= dryGain;

        // The dry level is part of the sum, so a dry onset can lift the wet signal before its echo
        // arrives.
        state.wetOnsets.Follow(CompressedLevel(wet[k]) + dryLevel, envelopeSmoothing_, wetRise);
        wet[k] *= state.wetOnsets.EnhancementGain(wetEnhancement);
    }
    channels_[channel] = state;
}

void ChorusFlangerDsp::Mix(const Pass& pass) {
    for (unsigned c = 0; c < channels_.size(); ++c) {
        float* out = pass.io[c] + pass.first;
        vec::MulConstant_InPlace(pass.frames, out, current_.dryGain);
        // Added after the dry gain, which therefore leaves the wet signal alone. With separate
        // channels the polarity is already in wet_, so applying it here again would cancel it.
        vec::AddProductConstant(pass.frames, wet_.GetPointer()[preMono ? 0 : c], out,
                                preMono ? Polarity(c) : 1.0f);
    }
}

}  // namespace dsp::chorusflangerdsp
