/*
 * Runs the combs and diffusers of a reverb over delay lines whose lengths come from tables in
 * milliseconds. The combs work in parallel on the same input and are summed, while the diffusers
 * work in series, each overwriting the block for the next. Blocks are cut into runs that end where
 * a line wraps, so the inner loops need no wrap test. Each record keeps its own position, which
 * carries over from one call to the next.
 */
#include <zerizizerid/reverb/detail/studio_verb_banks.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/copy.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>

namespace dsp {
namespace {

constexpr std::array kCombTimesMs{50.0f, 53.226f, 57.2135f, 60.753f, 63.71f, 66.801f, 69.758f, 72.4465f};
constexpr std::array kAllPassTimesMs{24.7108f, 19.5998f, 15.1553f, 10.0f};
constexpr float kOddChannelExtraMs = 0.53f;
constexpr float kTapGain = 0.25f;

}  // namespace

void StudioVerbAllPass::Process(std::span<float> samples) {
    const float loopGain = gain;
    while (!samples.empty()) {
        // With 5 samples at position 998 of 1000, the runs are 2 and 3 frames long, and the
        // position ends at 3.
        const std::size_t run = detail::FramesBeforeWrap(samples.size(), position, length);
        float* slots = line + position;
        for (std::size_t i = 0; i < run; ++i) {
            // Both values are read before either is overwritten. At a gain of 0.5, a unit impulse
            // gives -0.5 at once, then 1 after one line length and 0.5 after two.
            const float delayed = slots[i];
            const float input = samples[i];
            slots[i] = delayed * loopGain + input;
            samples[i] = delayed - loopGain * input;
        }
        position = detail::Advanced(position, run, length);
        samples = samples.subspan(run);
    }
}

template <class Record>
void StudioVerbBank<Record>::InitRecords(std::span<const float> timesMs, int count, int channel,
                                         float scaleSetting, double sampleRate) {
    assert(count >= 0 && std::cmp_less_equal(count, timesMs.size()));
    // Settings of 0, 50 and 100 divide the times by 3, 2 and 1.
    const float divisor = 3 - scaleSetting / 50;
    // Fresh records have a null line and zero gains, so the lines and gains must be set again
    // after each Init().
    records_.assign(count, Record{});
    for (int k = 0; k < count; ++k) {
        // The extra for odd channels is added after the division, so the setting does not scale
        // it. At 100 and 48 kHz, 50 ms gives 2400 samples on an even channel and 2425 on an odd
        // one. The minimum of 1 matters: a line of length 0 would give runs of 0 frames, and the
        // block loops would never end.
        const float ms = timesMs[k] / divisor + (channel % 2 != 0 ? kOddChannelExtraMs : 0.0f);
        records_[k].length = std::max(RoundHalfAway(ms * sampleRate / 1000), 1);
    }
}

void StudioVerbCombBank::Init(int count, int channel, float scaleSetting, double sampleRate) {
    InitRecords(kCombTimesMs, count, channel, scaleSetting, sampleRate);
}

// The two damping values are stored as given. When they add up to 1, the low-pass in the loop
// passes a constant signal unchanged.
void StudioVerbCombBank::SetParams(float feedback, float damping, float dampingComplement) {
    for (StudioVerbComb& comb : records_) {
        comb.feedback = feedback;
        comb.damping = damping;
        comb.dampingComplement = dampingComplement;
    }
}

float StudioVerbCombBank::Process(float input) {
    float sum = 0;
    for (StudioVerbComb& comb : records_) sum += comb.Process(input);
    return sum;
}

// Side by side, the combs hide the latency of each other's damping filters.
void StudioVerbCombBank::Process(std::span<float> samples) {
    while (!samples.empty()) {
        std::size_t run = samples.size();
        // The comb closest to its wrap sets the run for the whole bank.
        for (const StudioVerbComb& comb : records_)
            run = detail::FramesBeforeWrap(run, comb.position, comb.length);
        for (std::size_t i = 0; i < run; ++i) {
            // The sum replaces the sample in place, so the input is kept for all the combs.
            const float input = samples[i];
            float sum = 0;
            for (StudioVerbComb& comb : records_) sum += comb.ProcessAhead(i, input);
            samples[i] = sum;
        }
        // ProcessAhead() counts from a fixed position, so the positions move only once the run is
        // done.
        for (StudioVerbComb& comb : records_)
            comb.position = detail::Advanced(comb.position, run, comb.length);
        samples = samples.subspan(run);
    }
}

void StudioVerbAllPassBank::Init(int count, int channel, float scaleSetting, double sampleRate) {
    InitRecords(kAllPassTimesMs, count, channel, scaleSetting, sampleRate);
}

void StudioVerbAllPassBank::SetGain(float gain) {
    for (StudioVerbAllPass& allPass : records_) allPass.gain = gain;
}

void StudioVerbAllPassBank::Process(std::span<float> samples, float* taps) {
    // `taps` must not overlap `samples`, which this would erase.
    kivaccelerate::utility::Zero(samples.size(), taps);
    for (StudioVerbAllPass& allPass : records_) {
        // The tap takes each stage's input, so it must be added before the stage overwrites it.
        kivaccelerate::utility::Add_InPlace(samples.size(), samples.data(), taps);
        allPass.Process(samples);
    }
    // The factor stays a quarter for any count: it gives the mean of four inputs, but half the
    // mean of two.
    kivaccelerate::utility::MulConstant_InPlace(samples.size(), taps, kTapGain);
}

}  // namespace dsp
