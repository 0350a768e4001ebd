/*
 * Turns the settings of a tape-like echo into the state that it runs on. A new rate or channel
 * count rebuilds lines and filters and clears them; the delay and tempo setters meet in
 * Retarget(), which picks the delay in force. Trash and mode feed the shaper, the wet drive, the
 * wet level and the filters, so their setters refresh whatever depends on them. The tables are
 * indexed by setting, and their sizes decide which values are valid.
 */
#include <zerizizerid/delay/analog_delay.h>

#include <zerizizerid/filters/biquad_design.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/format_range.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace dsp::analogdelay {
namespace {

constexpr auto kFormats = dsp::detail::kMaskedFormats;

struct Character {
    float wobblePeriodMs;
    double cutoffHz;
    float q;
};

// One entry for each distortion mode. A mode beyond the table leaves the wobble and the filters as
// they were.
constexpr std::array<Character, 3> kCharacters{{{500, 5500, 0.38f}, {333, 4000, 0.59f}, {750, 1500, 0.9f}}};
constexpr float kWobbleDepthMs = 0.1f;
constexpr unsigned kOverdrivenMode = 2;
constexpr float kMaxOverdriveDb = 20;
/// The overdriven mode's drive is held to the largest float, which keeps silence silent.
constexpr float kLargestWetDrive = std::numeric_limits<float>::max();

// In beats, in threes of dotted, plain and triplet: the plain value times 1.5, 1 and 2/3. Index 13
// is one beat.
constexpr std::array kNoteBeats{0.09375f, 0.0625f, 1.0f / 24, 0.1875f, 0.125f, 1.0f / 12,
                                0.375f,   0.25f,   1.0f / 6,  0.75f,   0.5f,   1.0f / 3,
                                1.5f,     1.0f,    2.0f / 3,  3.0f,    2.0f,   4.0f / 3};
constexpr std::array kBarCounts{1.0f, 2.0f, 4.0f, 8.0f};

}  // namespace

AnalogDelayDSP::AnalogDelayDSP(float sampleRate, int channels, bool resetOnDelayChange,
                               bool allowHostTempoSync)
    : sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      channelCount_(kFormats.ChannelsOrNone(channels)),
      resetOnDelayChange_(resetOnDelayChange),
      allowHostTempoSync_(allowHostTempoSync),
      shaper_(trash_ / 100) {
    UpdateAudioConfig();
}

AnalogDelayDSP::AnalogDelayDSP(const AnalogDelayDSP&) = default;
AnalogDelayDSP::AnalogDelayDSP(AnalogDelayDSP&&) noexcept = default;
AnalogDelayDSP::~AnalogDelayDSP() = default;

void AnalogDelayDSP::SetSampleRate(float sampleRate) {
    if (!kFormats.HasRate(sampleRate)) return;
    // Storing and comparing in one step lets a repeated rate pass without clearing the lines.
    if (std::exchange(sampleRate_, sampleRate) != sampleRate) UpdateAudioConfig();
}

void AnalogDelayDSP::SetChannelCount(int channels) {
    if (kFormats.TooManyChannels(channels)) return;
    // Clamped before the comparison, so that -1 on an instance without channels is no change.
    channels = std::max(channels, 0);
    if (std::exchange(channelCount_, channels) != channels) UpdateAudioConfig();
}

void AnalogDelayDSP::SetDelay(float ms) {
    if (dsp::detail::TakeFinite(manualDelayMs_, ms)) Retarget();
}

void AnalogDelayDSP::SetHostTempoSync(bool sync) {
    tempoSync_ = sync;
    Retarget();
}

void AnalogDelayDSP::SetHostTempo(float tempo, float beatsPerBar) {
    if (!std::isfinite(tempo) || !std::isfinite(beatsPerBar)) return;
    // Retarget() may clear the lines, so a tempo that is merely repeated must not get that far.
    if (tempo == tempo_ && beatsPerBar == beatsPerBar_) return;
    tempo_ = tempo;
    beatsPerBar_ = beatsPerBar;
    Retarget();
}

void AnalogDelayDSP::SetHostTempoSyncRatio(unsigned ratio) {
    syncRatio_ = ratio;
    Retarget();
}

float AnalogDelayDSP::GetDelayMillisOverride() const {
    // At 120 beats a minute a beat lasts 500 ms, so ratio 12, with 1.5 beats, gives 750 ms.
    return 60000 / tempo_ * GetHostTempoSyncRatioMultiplier(syncRatio_, beatsPerBar_);
}

float AnalogDelayDSP::GetHostTempoSyncRatioMultiplier(unsigned ratio, float beatsPerBar) const {
    if (ratio < kNoteBeats.size()) return kNoteBeats[ratio];
    // Cannot wrap, as smaller ratios have returned. Ratio 19 gives index 1, two bars, which is 8
    // beats at 4 beats a bar.
    const std::size_t bars = ratio - kNoteBeats.size();
    return bars < kBarCounts.size() ? kBarCounts[bars] * beatsPerBar : 1.0f;
}

void AnalogDelayDSP::SetTrash(float trash) {
    if (!dsp::detail::TakeFinite(trash_, trash)) return;
    shaper_ = detail::TrashShaper(trash_ / 100);
    UpdateWetDrive();
    UpdateWetOutAdjust();
}

void AnalogDelayDSP::SetDistortionMode(unsigned mode) {
    mode_ = mode;
    if (mode < kCharacters.size()) transport_.SetWobble(kCharacters[mode].wobblePeriodMs, kWobbleDepthMs);
    UpdateTrashFilters();
    UpdateWetDrive();
    UpdateWetOutAdjust();
}

void AnalogDelayDSP::GetDelayValues(float& dryGain, float& wetGain, float& delayMs, float& feedbackGain) {
    dryGain = dryOutPercent_ * 0.01f;
    wetGain = wetOutPercent_ * 0.01f;
    delayMs = transport_.TargetDelayMs();
    feedbackGain = feedbackPercent_ * 0.01f;
}

void AnalogDelayDSP::GetLevels(float& dryPeak, float& wetPeak) {
    // Reading a meter sets it back to 0, so two readers would take peaks from each other.
    dryPeak = std::exchange(dryPeak_, 0.0f);
    wetPeak = std::exchange(wetPeak_, 0.0f);
}

void AnalogDelayDSP::Reset() {
    for (Channel& channel : channels_) {
        std::ranges::fill(channel.line, 0.0f);
        channel.filter->Reset();
    }
    transport_.Rewind();
}

void AnalogDelayDSP::UpdateAudioConfig() {
    // The transport needs the rate first, because the line length is asked of it below.
    transport_.SetSampleRate(sampleRate_);
    channels_.resize(std::max(channelCount_, 0));
    // New filters also end the sharing with a copy of this object. They have to exist before
    // UpdateTrashFilters() gives them coefficients.
    for (Channel& channel : channels_) channel.filter = std::make_shared<IIRFilter>(2, nullptr, 1);
    ResizeDelayBuffers();
    UpdateTrashFilters();
    Reset();
}

void AnalogDelayDSP::ResizeDelayBuffers() {
    for (Channel& channel : channels_) channel.line.resize(transport_.LineLength());
}

void AnalogDelayDSP::Retarget() {
    transport_.SetTargetDelay(tempoSync_ ? GetDelayMillisOverride() : manualDelayMs_);
    // Comes after the new target is set, so that the rewind acts on that one.
    if (resetOnDelayChange_) Reset();
}

void AnalogDelayDSP::UpdateWetDrive() {
    // The drive in dB grows with the trash: 25 gives 5 dB, a gain of about 1.78, and 100 gives 20
    // dB, a gain of 10.
    wetDrive_ = mode_ == kOverdrivenMode
                    ? std::min(DbToGain(kMaxOverdriveDb * (trash_ / 100)), kLargestWetDrive)
                    : 1.0f;
}

void AnalogDelayDSP::UpdateWetOutAdjust() {
    // Takes back part of the level that the drive adds: a trash of 25 gives 0.875, and 100 gives
    // 0.5.
    wetOutAdjust_ = mode_ == kOverdrivenMode ? 1 - 0.5f * (trash_ / 100) : 1.0f;
}

void AnalogDelayDSP::UpdateTrashFilters() {
    // Guards the table lookup below, since SetDistortionMode() stores any value.
    if (mode_ >= kCharacters.size()) return;
    std::array<double, 6> coefficients;
    // The coefficients depend on the sample rate as well as the mode, so UpdateAudioConfig() calls
    // this too.
    LowpassCoefficients(coefficients.data(), sampleRate_, kCharacters[mode_].cutoffHz,
                        double{kCharacters[mode_].q});
    for (Channel& channel : channels_) channel.filter->SetCoefficients(coefficients.data(), false);
}

}  // namespace dsp::analogdelay
