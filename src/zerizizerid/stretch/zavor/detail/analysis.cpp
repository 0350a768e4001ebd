/*
 * Turns arriving sound into one record per hop, with a pitch period, a periodicity class and an
 * RMS level, and passes the same input to the transient detector. AnalyzePitch() asks
 * TakeNewFrames() how many hops are complete, measures them in order by autocorrelation, then
 * bounds how fast the period may move. The smoothed correlation and the leftover count carry over
 * between calls, so each stretch of input must be announced once and in order.
 */
#include <zerizizerid/stretch/zavor/detail/analysis.h>

#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/statistics.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/stretch/zavor/detail/grain_windows.h>
#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/power_of_two.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>

namespace dsp::stretch::zavor {
namespace {

namespace vec = kivaccelerate::utility;
using utility::Clamped;

constexpr int kTonalWindowMs = 25;
constexpr int kHopsPerWindow = 6;
constexpr Frames kFewestFrames = 2;
constexpr int kSmallestTransform = 128;
constexpr float kSmoothingSeconds = 0.01f;
constexpr float kOctaveBias = 1.5f;
constexpr float kRefineFrom = 0.8f;
constexpr float kRefineTo = 1.2f;
constexpr float kSilentEnergy = 1e-12f;
constexpr float kSilentPeriodicity = 0.1f;
constexpr float kPeriodChangePerSecond = 15000;

// The fixed window serves only tonal sounds whose analysisMs is the default. At 48000 Hz it is
// 1200 frames, which makes a hop of 200.
int WindowFor(const Sound& sound) {
    const SampleProperties& properties = sound.properties;
    const bool usualTonal = properties.tonal && properties.analysisMs == SampleProperties{}.analysisMs;
    const int windowMs = usualTonal ? kTonalWindowMs : static_cast<int>(1.5f * properties.analysisMs);
    return RoundHalfAway(0.001f * sound.sampleRate * windowMs);
}

/// The correlation is cut to a whole number, so very quiet frames count as noise.
int PeriodicityClass(float correlation, float energy) {
    const float periodicity = energy > kSilentEnergy ? std::trunc(correlation) / energy : kSilentPeriodicity;
    // A quotient of 1 rounds to kClassCount, one past the last class, and a negative correlation
    // gives less than 0, so both ends need the clamp.
    return Clamped(RoundHalfAway((kClassCount + 0.4f) * periodicity), 0, kClassCount - 1);
}

}  // namespace

Analysis::Analysis(const Sound& sound, int frameLength)
    : sampleRate_(sound.sampleRate),
      window_(WindowFor(sound)),
      hop_(window_ / kHopsPerWindow),
      minLag_(
          Clamped(window_ / (sound.properties.tonal ? 20 : 4), frameLength / kLagDivisor, frameLength / 2)),
      maxLag_(Clamped(window_ / 2, frameLength / (kLagDivisor / 2), frameLength)),
      correlationLength_(4 * maxLag_),
      smoothing_(AudioProcessor::TimeToIirA(kSmoothingSeconds, sampleRate_ / hop_)),
      work_(std::max(NextPowerOfTwo(correlationLength_ * 3 / 2), kSmallestTransform)),
      spectrum_(work_.size() + 2),
      smoothed_(maxLag_ + 1),
      frames_(std::max((sound.length - window_) / hop_, kFewestFrames)),
      transients_(sound) {
    fft_.SetSize(static_cast<int>(work_.size()));
}

void Analysis::AnalyzePitch(const InputRing& input, Frames count) {
    // Once the whole sound is in, TakeNewFrames() could yield frames even for an empty call.
    if (count == 0) return;
    const Frames first = framesAnalysed_;
    const Frames end = first + TakeNewFrames(count, input.HasWholeSound());
    for (Frames frame = first; frame < end; ++frame)
        frames_[frame] = Measure(input, frame, frame > first ? frames_[frame - 1].period : 0);
    LimitPeriodChanges(first, end);
    framesAnalysed_ = end;
    transients_.Analyze(input, count);
}

// The first frame waits for a full window, later ones for a hop. With a window of 1200 and a hop
// of 200, 1000 frames of input give nothing and stay in `leftover_`; 600 more make 1600, of which
// 400 are usable, so two frames follow.
Frames Analysis::TakeNewFrames(Frames count, bool hasWholeSound) {
    leftover_ += count;
    const Frames usable = framesAnalysed_ == 0 ? leftover_ - window_ : leftover_;
    Frames frames = usable / hop_;
    if (frames < 1) {
        if (!hasWholeSound) return 0;
        frames = kFewestFrames;
    }
    leftover_ = usable % hop_;
    const Frames left = std::ssize(frames_) - framesAnalysed_;
    // Never more than `frames_` has room for; a larger request stops one short of its end.
    return frames <= left ? frames : std::max<Frames>(left - 1, 0);
}

AnalysisFrame Analysis::Measure(const InputRing& input, Frames frame, int previousPeriod) {
    const std::span samples = std::span{work_}.first(correlationLength_);
    input.ReadMix(frame * hop_ - correlationLength_ / 2, input.Appended(), samples, spectrum_);
    // The transform is at least 1.5 times as long as the samples, so the zeros keep lags up to
    // `maxLag_` from wrapping round.
    std::fill(work_.begin() + correlationLength_, work_.end(), 0.0f);
    // Must precede Autocorrelate(), which overwrites the samples in `work_`.
    const float energy = vec::DotProduct(samples.size(), samples.data(), samples.data());

    Autocorrelate();
    const int period = FindPeriod(previousPeriod);
    return {period, PeriodicityClass(work_[period], energy), std::sqrt(energy / correlationLength_)};
}

// The inverse transform of a power spectrum is the autocorrelation, which ends up in `work_` by
// lag.
void Analysis::Autocorrelate() {
    const std::size_t bins = spectrum_.size() / 2;
    fft_.Forward(work_.data(), spectrum_.data());
    vec::PowerSpectrum(bins, kivaccelerate::AsComplex(spectrum_.data()), work_.data());
    for (std::size_t bin = 0; bin < bins; ++bin) {
        spectrum_[2 * bin] = work_[bin];
        spectrum_[2 * bin + 1] = 0;
    }
    fft_.Inverse(spectrum_.data(), work_.data());
    for (std::size_t lag = minLag_; lag < smoothed_.size(); ++lag)
        smoothed_[lag] += (work_[lag] - smoothed_[lag]) * smoothing_;
}

int Analysis::FindPeriod(int previousPeriod) const {
    int lag = AudioProcessor::FindMax(smoothed_.data(), minLag_, maxLag_);
    // A lag of 100 after a period of 200 may be an octave error: 150 is below 200, so the lag near
    // 200 wins if 1.5 times its value exceeds that at 100. The smoothed curve makes this choice,
    // and the current frame's own curve then settles the period within 20 percent of it.
    if (2 * lag + 1 <= maxLag_ && 3 * lag / 2 < previousPeriod) {
        const int octaveBelow = AudioProcessor::FindMax(smoothed_.data(), 2 * lag - 1, 2 * lag + 1);
        if (kOctaveBias * smoothed_[octaveBelow] > smoothed_[lag]) lag = octaveBelow;
    }
    return AudioProcessor::FindMax(work_.data(), std::max(minLag_, RoundHalfAway(kRefineFrom * lag)),
                                   std::min(maxLag_, RoundHalfAway(kRefineTo * lag)));
}

// Each period is held against its already limited predecessor, so the order matters. With a hop of
// 200 at 48000 Hz the tolerance is 62.5, and periods of 100, 300, 300 become 100, 162, 224.
void Analysis::LimitPeriodChanges(Frames first, Frames end) {
    const float tolerance = hop_ * kPeriodChangePerSecond / sampleRate_;
    for (Frames frame = std::max<Frames>(first, 1); frame < end; ++frame) {
        const auto previous = static_cast<float>(frames_[frame - 1].period);
        int& period = frames_[frame].period;
        period =
            static_cast<int>(Clamped(static_cast<float>(period), previous - tolerance, previous + tolerance));
    }
}

}  // namespace dsp::stretch::zavor
