/*
 * Translates three user controls, speed, width and intensity, into settings of a
 * ChorusFlangerModel. The constructor first applies the settings that the mode fixes and then
 * computes the movable ones. Each of the three setters stores its control and recomputes the whole
 * movable set, because some settings mix two controls. On that path Lookup() reads the tables, the
 * mode's update function combines the results, and Apply() clamps them and passes them to the
 * engine.
 */
#include <zerizizerid/chorusflanger/chorus_flanger_device.h>

#include <zerizizerid/utils/clamp.h>

#include <array>

namespace dsp::chorusflanger {
namespace {

using utility::Clamped;
using Breakpoints = std::array<float, 4>;

// Breakpoints must rise strictly, since Lookup() searches them in order and divides by their
// differences. Each value table pairs with them by position.
constexpr Breakpoints kSpeeds{0.1f, 0.5f, 2, 10};
constexpr Breakpoints kWidths{0, 2, 4, 6};
constexpr Breakpoints kIntensities{0, 2, 4, 6};

/// Straight lines through the points, and level beyond the ends.
float Lookup(float control, const Breakpoints& controls, const Breakpoints& values) {
    if (control <= controls.front()) return values.front();
    // The negated test also catches NaN, which gets the last value instead of spreading through
    // the interpolation.
    if (!(control < controls.back())) return values.back();
    // The control now lies strictly between the end points, so the search stops at index 3 at the
    // latest.
    std::size_t upper = 1;
    while (control > controls[upper]) ++upper;
    // For a control of 3 on points 0, 2, 4, 6, `upper` is 2 and the fraction 0.5, so values 0.177
    // and 0.267 give 0.222.
    const float fraction = (control - controls[upper - 1]) / (controls[upper] - controls[upper - 1]);
    return values[upper - 1] + fraction * (values[upper] - values[upper - 1]);
}

/// What a mode fixes.
struct Character {
    float dryGain;
    float wetGain;
    float gainModDepth;
    float gainModRateHz;
    float lowCutoff;
    float highCutoff;
    float wetEnhancement;
};

// The values are matched to the fields by position, so reordering Character would silently change
// both modes.
constexpr Character kChorusCharacter{0.924f, 2.143f, 0.036f, 20, 50000, 2000, 0};
constexpr Character kFlangerCharacter{1.069f, 1.5777f, 0.1f, 0.1f, 16858, 13701, 0.209f};

// Literal arguments here are common to both modes; only what comes from `character` differs.
void Apply(const Character& character, ChorusFlangerModel& engine) {
    engine.SetDryGain(character.dryGain);
    engine.SetWetGain(0, character.wetGain);
    engine.SetGainModDepth(0, character.gainModDepth);
    engine.SetGainModRate(0, character.gainModRateHz);
    engine.SetDistAmount(0, 0);
    engine.SetLowCutoff(character.lowCutoff);
    engine.SetHighCutoff(character.highCutoff);
    engine.SetTransSpeed(100);
    engine.SetTransEnhDry(0);
    engine.SetTransEnhWet(character.wetEnhancement);
    engine.SetPitchShift(true);
    engine.SetPreMono(true);
}

/// What the controls move.
struct Motion {
    float feedback;
    float rateHz;
    float delayMs;
    float depthSemitones;
};

// The present tables stay within these limits; the flanger's delay, for one, runs from 2.311 to
// 7.85. The clamps matter when a table changes.
void Apply(const Motion& motion, ChorusFlangerModel& engine) {
    engine.SetFeedbackGain(Clamped(motion.feedback, 0, 1));
    engine.SetDelayModRate(0, Clamped(motion.rateHz, 0.1f, 20));
    engine.SetDelay(0, Clamped(motion.delayMs, 2, 100));
    engine.SetDelayModDepth(0, Clamped(motion.depthSemitones, 0, 6));
}

}  // namespace

ChorusFlangerDevice::ChorusFlangerDevice(Mode mode, float sampleRate,
                                         const kivmediatypes::AudioChannelLayout& layout, int maxBlockSize)
    : mode_(mode),
      engine_(kivcore::utility::MakeCounted<ChorusFlangerModel>(sampleRate, layout, maxBlockSize)) {
    if (mode == kChorus) Apply(kChorusCharacter, *engine_);
    if (mode == kFlanger) Apply(kFlangerCharacter, *engine_);
    // Reads the three controls, which this constructor does not set, so their starting values must
    // come from their declarations.
    UpdateModelWithSpeedWidthIntensity();
}

ChorusFlangerDevice::ChorusFlangerDevice(const ChorusFlangerDevice&) = default;
ChorusFlangerDevice::ChorusFlangerDevice(ChorusFlangerDevice&&) noexcept = default;
ChorusFlangerDevice::~ChorusFlangerDevice() = default;

void ChorusFlangerDevice::SetSpeed(float speed) {
    speed_ = speed;
    UpdateModelWithSpeedWidthIntensity();
}

void ChorusFlangerDevice::SetWidth(float width) {
    width_ = width;
    UpdateModelWithSpeedWidthIntensity();
}

void ChorusFlangerDevice::SetIntensity(float intensity) {
    intensity_ = intensity;
    UpdateModelWithSpeedWidthIntensity();
}

void ChorusFlangerDevice::SetTransientEnhancement(float amount) {
    // Maps 0 to 10 onto 0 to 4, so 5 gives 2. This replaces the mode's own wet enhancement, and
    // later changes of the other controls leave it alone.
    engine_->SetTransEnhWet(Clamped(amount / 10 * 4, 0, 4));
}

void ChorusFlangerDevice::UpdateModelWithSpeedWidthIntensity() {
    if (mode_ == kChorus) UpdateModelChorus();
    if (mode_ == kFlanger) UpdateModelFlanger();
}

void ChorusFlangerDevice::UpdateModelChorus() {
    // The delay is the mean of two width curves and one speed curve: width 4 and speed 2 give
    // (10.3 + 8.255 + 10.3) / 3, about 9.62 ms.
    const float delaySumMs = Lookup(width_, kWidths, {2.8f, 8.024f, 10.3f, 11.267f}) +
                             Lookup(width_, kWidths, {2, 6.865f, 8.255f, 10.3f}) +
                             Lookup(speed_, kSpeeds, {8.024f, 8.2f, 10.3f, 12.889f});
    // Width and speed weigh equally in the depth, which is halved below: 0.7 and 0.7 give 0.7.
    const float depthSum = Lookup(width_, kWidths, {0, 0.482f, 0.7f, 0.709f}) +
                           Lookup(speed_, kSpeeds, {0.085f, 0.184f, 0.7f, 0.993f});
    Apply(Motion{.feedback = Lookup(intensity_, kIntensities, {0.057f, 0.177f, 0.267f, 0.365f}),
                 .rateHz = Lookup(speed_, kSpeeds, {0.1f, 0.2f, 3, 8.568f}),
                 .delayMs = delaySumMs * (1.0f / 3),
                 .depthSemitones = depthSum * 0.5f},
          *engine_);
}

void ChorusFlangerDevice::UpdateModelFlanger() {
    // Intensity only shortens the delay, by 0.489 ms at 0 and by nothing from 6 up. The smallest
    // sum, 2.8 - 0.489, still clears the lower limit of 2 in Apply().
    const float delayMs = Lookup(width_, kWidths, {2.8f, 4.7f, 6.8f, 7.85f}) +
                          Lookup(intensity_, kIntensities, {-0.489f, -0.2f, -0.1f, 0});
    const float depthSum = Lookup(width_, kWidths, {0, 0.19f, 0.3f, 0.38f}) +
                           Lookup(speed_, kSpeeds, {0.077f, 0.174f, 0.3f, 0.482f});
    // The rate table repeats the speed breakpoints, so a speed from 0.1 to 10 is itself the rate
    // in Hz.
    Apply(Motion{.feedback = Lookup(intensity_, kIntensities, {0.65f, 0.7f, 0.75f, 0.9f}),
                 .rateHz = Lookup(speed_, kSpeeds, {0.1f, 0.5f, 2, 10}),
                 .delayMs = delayMs,
                 .depthSemitones = depthSum * 0.5f},
          *engine_);
}

}  // namespace dsp::chorusflanger
