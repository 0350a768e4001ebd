/*
 * Rates how transient each frame is by two comparisons: the peak level against its slow average,
 * and the detector's excitation against a crude slope of the same signal. Process() reads each
 * measure at its own offset into the line, then averages the square roots of the two ratings. The
 * averages, slopes and peak curves carry over from call to call, so successive blocks must follow
 * on from each other. SetMode() has to come first, as Reset() rebuilds the curves from the stored
 * rate.
 */
#include <zerizizerid/dynamics/detail/transient_blend.h>

#include <zerizizerid/dynamics/detail/limiter_math.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/utils/clamp.h>

namespace dsp::detail {
namespace {

constexpr float kPredictorWindowSeconds = 0.05f;
constexpr unsigned kPredictorOrder = 15;
constexpr float kPredictorHopSeconds = 0.02f;

constexpr float kExcitationHoldSeconds = 0.001f;
constexpr float kExcitationSmoothingSeconds = 0.001f;
constexpr float kLevelHoldSeconds = 0.002f;
constexpr float kLevelSmoothingSeconds = 0.005f;
constexpr float kSlopeSeconds = 0.005f;
constexpr float kAverageSeconds = 0.05f;

// In silence this makes the level ratio 0 and the excitation ratio 1, instead of 0 / 0.
constexpr float kDivisionGuard = 1e-9f;

float SumOfMagnitudes(const DataTail& rows, std::size_t frame) {
    float sum = 0;
    for (int c = 0; c < rows.GetNumChannels(); ++c) sum += std::abs(rows.GetPointer()[c][frame]);
    return sum;
}

}  // namespace

float TransientBlend::SlopeFollower::Push(float sample, float coefficient) {
    constexpr float kLeak = 1.2f;
    constexpr float kSmallestSlope = 1e-12f;
    // The leak keeps the slope of a constant signal above zero: two samples of 0.5 give 0.6 - 0.5
    // = 0.1.
    const float slope = std::abs(kLeak * sample - previous);
    previous = sample;
    return smoothed = SnapToZero(smoothed + (slope - smoothed) * coefficient, kSmallestSlope);
}

void TransientBlend::PeakCurve::Init(float holdSeconds, float smoothingSeconds, float sampleRate) {
    const std::size_t holdFrames = RoundedFrames(holdSeconds, sampleRate);
    const std::size_t smoothingFrames = RoundedFrames(smoothingSeconds, sampleRate);
    SmoothPeak::Init(holdFrames, smoothingFrames);
    // Half the hold plus the whole smoothing: 48 frames of each make 72.
    delay = holdFrames / 2 + smoothingFrames;
}

void TransientBlend::SetMode(int numChannels, float sampleRate, int maxBlockSize) {
    sampleRate_ = sampleRate;
    fastCoefficient_ = AudioProcessor::TimeToIirA(kSlopeSeconds, sampleRate);
    slowCoefficient_ = AudioProcessor::TimeToIirA(kAverageSeconds, sampleRate);
    detector_.StartNewStream(static_cast<unsigned>(numChannels), sampleRate,
                             static_cast<unsigned>(maxBlockSize));
    detector_.SetMode(kPredictorWindowSeconds, kPredictorOrder, kPredictorHopSeconds);
    excitation_.SetMode(numChannels, 0, maxBlockSize);
    slopes_.resize(static_cast<std::size_t>(numChannels));
    Reset();
}

void TransientBlend::Reset() {
    slowLevel_ = 0;
    // A ratio of 1 is what RateExcitation() finds in silence, so the average starts where a silent
    // stream would hold it.
    slowRatio_ = 1;
    detector_.Reset();
    std::ranges::fill(slopes_, SlopeFollower{});
    excitationCurve_.Init(kExcitationHoldSeconds, kExcitationSmoothingSeconds, sampleRate_);
    levelCurve_.Init(kLevelHoldSeconds, kLevelSmoothingSeconds, sampleRate_);
}

std::size_t TransientBlend::LookAhead() const {
    // Process() also reads the line levelCurve_.delay frames ahead, so this sum must not be
    // smaller than that delay.
    return detector_.GetLatency() + excitationCurve_.delay;
}

/// Each of the three measures reads as far ahead as it is late, so that all speak of the same frame.
void TransientBlend::Process(const DataTail& line, std::size_t first, std::span<float> blend) {
    // The detector is fed from LookAhead() frames on, which makes up for its own latency and for
    // the delay that excitationCurve_ adds afterwards.
    ProcessAdmitted(detector_, line, static_cast<unsigned>(blend.size()), excitation_, nullptr, nullptr,
                    nullptr, static_cast<unsigned>(first + LookAhead()), 0, 0);
    for (std::size_t i = 0; i < blend.size(); ++i) {
        float slope = 0;
        for (std::size_t c = 0; c < slopes_.size(); ++c)
            slope += slopes_[c].Push(line.GetPointer()[c][first + i], fastCoefficient_);
        const float excitation = excitationCurve_.Push(SumOfMagnitudes(excitation_, i));
        const float level = levelCurve_.Push(SumOfMagnitudes(line, first + levelCurve_.delay + i));
        // Neither measure can reach the top alone: ratings of 1 and 0 give 0.5. The roots lift
        // weak ratings, so 0.25 and 0 give 0.25.
        blend[i] = (std::sqrt(RateLevel(level)) + std::sqrt(RateExcitation(excitation, slope))) / 2;
    }
}

float TransientBlend::RateLevel(float level) {
    constexpr float kSteadyCrest = 1.5f;
    constexpr float kTransientCrest = 3;
    // The average takes in the new level before the division. After Reset() it starts from 0, so
    // the first sound gives a ratio near 1 / slowCoefficient_ and stands out strongly.
    slowLevel_ += (level - slowLevel_) * slowCoefficient_;
    return AudioProcessor::SoftDecision(level / (slowLevel_ + kDivisionGuard), kSteadyCrest, kTransientCrest);
}

float TransientBlend::RateExcitation(float excitation, float slope) {
    constexpr float kLargestRatio = 4;
    constexpr float kAverageFloor = 0.1f;
    constexpr float kSteadyRise = 1;
    constexpr float kTransientRise = 2;
    const float ratio =
        utility::Clamped((excitation + kDivisionGuard) / (slope + kDivisionGuard), 0, kLargestRatio);
    slowRatio_ += (ratio - slowRatio_) * slowCoefficient_;
    // The added floor holds a steady ratio below kSteadyRise: 1 / (1 + 0.1) is 0.91. It also keeps
    // a tiny average from inflating small changes.
    return AudioProcessor::SoftDecision(ratio / (slowRatio_ + kAverageFloor), kSteadyRise, kTransientRise);
}

}  // namespace dsp::detail
