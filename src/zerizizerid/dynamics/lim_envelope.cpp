/*
 * Turns the level, block by block, into a curve that is held at its maximum, released, averaged
 * and finally delayed to the promised latency. The setters store accepted values in one settings
 * record, and those that change the stages go on to Init(), which rebuilds them and clears the
 * running state. Init() does nothing until both a sample rate and a look-ahead of at least 0 are
 * stored, so StartNewStream() and SetMode() may come in either order. Process() screens its inputs
 * and leaves the stages to ProcessAdmitted(), which works in the caller's envelope buffer.
 */
#include <zerizizerid/dynamics/lim_envelope.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/dynamics/detail/limiter_math.h>
#include <zerizizerid/utils/detail/finite_settings.h>

#include <array>

namespace dsp {
namespace {

constexpr float kShortCurveShare = 0.2f;

// Room for the longest delay that a look-ahead and a release window of 10 ms can need.
constexpr float kReservedSeconds = 0.04f;

}  // namespace

using detail::RoundedFrames;

LimEnvelope::LimEnvelope() = default;
LimEnvelope::LimEnvelope(const LimEnvelope&) = default;
LimEnvelope& LimEnvelope::operator=(const LimEnvelope&) = default;
LimEnvelope::~LimEnvelope() = default;

void LimEnvelope::StartNewStream(float sampleRate, unsigned maxBlockSize) {
    constexpr dsp::detail::FormatRange kFormats{};
    if (!kFormats.HasRate(sampleRate) || !kFormats.HasMaximum(maxBlockSize)) return;
    settings_.sampleRate = sampleRate;
    release_.resize(maxBlockSize);
    ordinary_.Reserve(2, maxBlockSize);
    ReserveStages();
    Init();
}

void LimEnvelope::ReserveStages() {
    // At 48 kHz this is 1920 frames, while a look-ahead and a release window of 10 ms delay by 2 x
    // 480 + 720 = 1680.
    const std::size_t frames = RoundedFrames(kReservedSeconds, settings_.sampleRate);
    mainCurve_.Reserve(frames);
    programmeRelease_.Reserve(frames);
    doubleCurve_.Reserve(frames);
    padding_.Reserve(frames);
}

void LimEnvelope::SetMode(float lookAheadTime, float releaseTime, float releaseWindow) {
    Settings& s = settings_;
    bool taken = detail::TakeAtMost(s.lookAheadTime, lookAheadTime, s.lookAheadLimit);
    // Unlike ||, the |= still offers this setting its value when an earlier one was taken.
    taken |= detail::TakeFinite(s.releaseTime, releaseTime);
    taken |= detail::TakeAtMost(s.releaseWindow, releaseWindow, s.releaseWindowLimit);
    if (taken) Init();
}

// Needs no Init(), since the release stage is handed the character with each block; the history
// survives a change.
void LimEnvelope::SetCharacter(float character) {
    detail::TakeFinite(settings_.character, character);
}

void LimEnvelope::EnableDoubleCurve(bool enable) {
    settings_.doubleCurve = enable;
    Init();
}

void LimEnvelope::ConstrainLatency(float lookAheadLimit, float releaseWindowLimit) {
    // The first limits bound what the delays can come to.
    constexpr Settings kFirst;
    bool taken = detail::TakeWithin(settings_.lookAheadLimit, lookAheadLimit, 0, kFirst.lookAheadLimit);
    taken |=
        detail::TakeWithin(settings_.releaseWindowLimit, releaseWindowLimit, 0, kFirst.releaseWindowLimit);
    if (!taken) return;
    settings_.latencyConstrained = true;
    // Passing the stored times through SetMode() again caps them at the new limits, on which the
    // subtraction in Init() relies.
    if (settings_.lookAheadTime == kNotSet)
        SetMode(0, 0, 0);
    else
        SetMode(settings_.lookAheadTime, settings_.releaseTime, settings_.releaseWindow);
}

void LimEnvelope::Reset() {
    Init();
}

void LimEnvelope::Init() {
    const Settings& s = settings_;
    if (s.sampleRate == 0 || s.lookAheadTime < 0) return;

    const std::size_t lookAhead = RoundedFrames(s.lookAheadTime, s.sampleRate);
    mainCurve_.InitCovering(lookAhead);
    // A release of 0.1 s at 48 kHz gives exp(-1 / 4800), about 0.99979 per frame. A time of 0 or
    // less gives 0 without dividing.
    releaseFactor_ = s.releaseTime > 0 ? std::exp(-1 / (s.releaseTime * s.sampleRate)) : 0;
    releaseState_ = 0;
    // Must precede the double curve, which is built with this stage's delay.
    programmeRelease_.Init(s.sampleRate, RoundedFrames(s.releaseWindow, s.sampleRate));
    if (s.doubleCurve)
        doubleCurve_.Init(lookAhead, RoundedFrames(s.lookAheadTime * kShortCurveShare, s.sampleRate),
                          programmeRelease_.Delay());

    const std::size_t natural = LatencyFor(s.lookAheadTime, s.releaseWindow);
    const std::size_t total =
        s.latencyConstrained ? LatencyFor(s.lookAheadLimit, s.releaseWindowLimit) : natural;
    // The difference is unsigned, so the times must stay within their limits. With a look-ahead of
    // 5 ms under a limit of 10 ms, and the window at its limit, it is 2 x (480 - 240) = 480 frames
    // at 48 kHz.
    padding_.Init(total - natural);
    latency_ = static_cast<unsigned>(total);
}

std::size_t LimEnvelope::LatencyFor(float lookAheadTime, float releaseWindow) const {
    return 2 * RoundedFrames(lookAheadTime, settings_.sampleRate) +
           detail::ProgrammeRelease::DelayFor(RoundedFrames(releaseWindow, settings_.sampleRate));
}

unsigned LimEnvelope::GetLatency() const {
    return latency_;
}

void LimEnvelope::Process(const float* level, float* envelope, unsigned count, const float* blend) {
    const std::array inputs{level, blend};
    const float* const* admitted = ordinary_.Admit(inputs.data(), settings_.doubleCurve ? 2u : 1u, count);
    detail::ProcessAdmitted(*this, admitted[0], envelope, count, settings_.doubleCurve ? admitted[1] : blend);
}

void detail::ProcessAdmitted(LimEnvelope& shaper, const float* level, float* envelope, unsigned count,
                             const float* blend) {
    const kivaccelerate::DenormalGuard guard;
    if (shaper.release_.size() < count) shaper.release_.resize(count);
    const std::span curve{envelope, count};
    for (unsigned i = 0; i < count; ++i) curve[i] = shaper.mainCurve_.hold.Push(level[i]);
    shaper.MakeExpReleases(envelope, shaper.release_.data(), count, shaper.releaseState_);
    // The envelope is both level and output here; the exponential release needs its own buffer
    // because this stage reads the two together.
    shaper.CombinePDRReleases(envelope, shaper.release_.data(), envelope, count);
    for (float& value : curve) value = shaper.mainCurve_.smoother.Push(value);
    // Reads the original level again after the envelope has been overwritten, which is why the two
    // buffers must not overlap.
    if (shaper.settings_.doubleCurve) shaper.doubleCurve_.Process(level, blend, curve);
    shaper.padding_.ProcessInPlace(curve);
}

void LimEnvelope::MakeExpReleases(const float* in, float* out, unsigned count, float& state) {
    state = detail::ReleaseExponentially({in, count}, releaseFactor_, state, out);
}

void LimEnvelope::CombinePDRReleases(const float* level, const float* release, float* out, unsigned count) {
    programmeRelease_.Process({level, count}, release, settings_.character, out);
}

}  // namespace dsp
