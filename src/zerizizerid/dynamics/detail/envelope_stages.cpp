/*
 * Shapes a level envelope in two stages. ProgrammeRelease lets a release signal through in
 * proportion to how much the level has lately moved, and DoubleCurve crossfades an envelope
 * towards a shorter curve. Both keep their state between blocks, and use fixed delays to line up
 * the signals they combine.
 */
#include <zerizizerid/dynamics/detail/envelope_stages.h>

#include <kivaccelerate/copy.h>
#include <zerizizerid/dynamics/detail/limiter_math.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/utils/clamp.h>

namespace dsp::detail {
namespace {

constexpr float kActivityRiseSeconds = 0.05f;
constexpr float kActivityFallSeconds = 0.01f;
constexpr float kLeastSensitivity = 9;
constexpr float kFullDepthCharacter = 0.3f;

}  // namespace

void ProgrammeRelease::Init(float sampleRate, std::size_t windowFrames) {
    changeSmoother_.Init(windowFrames);
    levelDelay_.Init(DelayFor(windowFrames));
    releaseDelay_.Init(DelayFor(windowFrames));
    riseCoefficient_ = AudioProcessor::TimeToIirA(kActivityRiseSeconds, sampleRate);
    fallCoefficient_ = AudioProcessor::TimeToIirA(kActivityFallSeconds, sampleRate);
    previousLevel_ = 0;
    activity_ = 0;
}

void ProgrammeRelease::Reserve(std::size_t frames) {
    changeSmoother_.Reserve(frames);
    levelDelay_.Reserve(frames);
    releaseDelay_.Reserve(frames);
}

void ProgrammeRelease::Process(std::span<const float> level, const float* release, float character,
                               float* out) {
    if (Delay() == 0) return kivaccelerate::utility::Copy(level.size(), level.data(), out);

    const float stretched = StretchedCharacter(character);
    const float sensitivity = kLeastSensitivity * std::exp(2 * stretched);
    const float base = BaseActivity(stretched);
    const float depthRoot = character / kFullDepthCharacter;
    // Squaring brings the release in gently: a character of 0.15 gives a depth of 0.25, and from
    // 0.3 up it is 1.
    const float depth = std::min(depthRoot * depthRoot, 1.0f);

    for (std::size_t i = 0; i < level.size(); ++i) {
        // The previous level is stored because a block's first frame needs it, and because `out`
        // may be `level`, whose last element is by now overwritten.
        const float change = changeSmoother_.Push(std::abs(level[i] - previousLevel_));
        previousLevel_ = level[i];
        const float target = utility::Clamped(change * sensitivity + base, 0, 1) * depth;
        const float coefficient = target > activity_ ? riseCoefficient_ : fallCoefficient_;
        activity_ = SnapToZero(activity_ + (target - activity_) * coefficient);
        // The delayed level is the floor, so the release can prolong a reduction but not weaken
        // it.
        out[i] = std::max(releaseDelay_.Push(release[i]) * activity_, levelDelay_.Push(level[i]));
    }
}

void DoubleCurve::Init(std::size_t lookAheadFrames, std::size_t shortLookAheadFrames,
                       std::size_t releaseDelay) {
    shortCurve_.InitCovering(shortLookAheadFrames);
    blendCurve_.InitCovering(lookAheadFrames);
    // A covering curve is late by twice its half-length, and this makes up the difference. With
    // look-aheads of 100 and 20 and a release delay of 96 it is 256, so that 40 + 256 matches the
    // main curve's 200 + 96.
    shortDelay_.Init(2 * (lookAheadFrames - shortLookAheadFrames) + releaseDelay);
    // One frame less than the release delay; the maximum keeps a delay of 0 from wrapping around.
    blendDelay_.Init(std::max<std::size_t>(releaseDelay, 1) - 1);
    ready_ = true;
}

void DoubleCurve::Reserve(std::size_t frames) {
    shortCurve_.Reserve(frames);
    blendCurve_.Reserve(frames);
    shortDelay_.Reserve(frames);
    blendDelay_.Reserve(frames);
}

void DoubleCurve::Process(const float* level, const float* blend, std::span<float> envelope) {
    if (!ready_) return;
    for (std::size_t i = 0; i < envelope.size(); ++i) {
        const float shortValue = shortDelay_.Push(shortCurve_.Push(level[i]));
        const float share = blendDelay_.Push(blendCurve_.Push(blend[i]));
        // A share of 0 leaves the envelope alone and 1 replaces it: 2 heading for 1 with a share
        // of 0.25 gives 1.75.
        envelope[i] += (shortValue - envelope[i]) * share;
    }
}

}  // namespace dsp::detail
