/*
 * Turns changed parameters into filter designs and runs one channel through them. Update() reads
 * the change flags but does not clear them, and it redesigns only what they name, so a new sample
 * rate reaches a filter only along with a flag of that filter. The shelves and bells carry their
 * own enabled state, set during the update, whereas the cuts are switched by the settings passed
 * with each block or response. Audio and response go through the shelves and bells in the same
 * order.
 */
#include <zerizizerid/eq/detail/parametric_chain.h>

#include <algorithm>
#include <cmath>

namespace dsp::detail {
namespace {

using enum Parametric::Parameter;

// The integers are parameter indices, not values, so one function can serve both shelves.
struct Shelf {
    fDeskFilter::eFilterKindType kind;
    int frequency, gain, on, secondOrder;
};

struct Cut {
    int type;
    int frequency, order, on;
};

constexpr Shelf kLowShelf{fDeskFilter::kLowShelf, kLowShelfFrequency, kLowShelfGain, kLowShelfOn,
                          kLowShelfSecondOrder};
constexpr Shelf kHighShelf{fDeskFilter::kHighShelf, kHighShelfFrequency, kHighShelfGain, kHighShelfOn,
                           kHighShelfSecondOrder};
constexpr Cut kHighPass{kIIRCascadeHighpass, kHighPassFrequency, kHighPassOrder, kHighPassOn};
constexpr Cut kLowPass{kIIRCascadeLowpass, kLowPassFrequency, kLowPassOrder, kLowPassOn};

/// At half the rate a section's poles would lie on the unit circle.
constexpr float kHighestFraction = 0.499f;
// A shelf or bell with less boost or cut than this is disabled instead of run.
constexpr float kSmallestGainDb = 0.0001f;
constexpr float kReservedSetting = 0.1f;

// Caps the frequency just under half the rate, which the settings themselves allow: at 44100 Hz, a
// setting of 22050 is designed as 22005.9.
template <class Section>
void Design(Section& section, const ParametricSettings& settings, int frequency, int gain, float q) {
    const auto rate = static_cast<float>(settings.SampleRate());
    const float hz = std::min(settings.Values()[frequency], kHighestFraction * rate);
    section.SetupCoefficients(rate, hz, settings.Values()[gain], q, kReservedSetting, kReservedSetting);
}

// Needs both the switch and a gain that matters, so it must run again whenever either of them
// changes.
template <class Section>
void EnableIfAudible(Section& section, const ParametricSettings& settings, int on, int gain) {
    if (settings.Values().IsOn(on) && std::abs(settings.Values()[gain]) >= kSmallestGainDb)
        section.enable();
    else
        section.disable();
}

void UpdateShelf(fDeskFilter& filter, const Shelf& shelf, const ParametricSettings& settings) {
    const auto& values = settings.Values();
    if (settings.AnyChanged(shelf.secondOrder))
        filter.ShiftGears(shelf.kind, /*doublePrecision=*/true, !values.IsOn(shelf.secondOrder));
    if (settings.AnyChanged(kStateVariable)) filter.setStateVariable(values.IsOn(kStateVariable));
    if (settings.AnyChanged(shelf.frequency, shelf.gain, shelf.on)) {
        Design(filter, settings, shelf.frequency, shelf.gain, 1);
        EnableIfAudible(filter, settings, shelf.on, shelf.gain);
    }
}

// The switch plays no part here: a cut that is off is still kept up to date, and ProcessBlock()
// decides whether it runs. The cascade is designed at a fixed cutoff first and then moved to the
// wanted one, given as a fraction of the sample rate, so the two calls must stay in this order.
void UpdateCut(IIRCascade& filter, const Cut& cut, const ParametricSettings& settings) {
    constexpr double kInitialFraction = 0.25;
    if (!settings.AnyChanged(cut.frequency, cut.order)) return;
    const double fraction = double{settings.Values()[cut.frequency]} / settings.SampleRate();
    DesignIIRCascade(&filter, kInitialFraction, 0, cut.type, settings.Values().AsInt(cut.order));
    SetIIRCascadeCutoff(&filter, fraction, 0, false, 0);
}

// Switching off returns at once and skips any other change flagged with it. That is why `bell.on`
// appears in each later condition: switching on again redoes the design, the state-variable choice
// and the enabling. The bandwidth triggers a design although only Q is passed on, because setting
// the bandwidth changes Q without raising Q's flag.
void UpdateBell(dPARA& filter, const BellIndices& bell, const ParametricSettings& settings) {
    const auto& values = settings.Values();
    if (settings.AnyChanged(bell.on) && !values.IsOn(bell.on)) return filter.disable();
    if (settings.AnyChanged(bell.on, bell.frequency, bell.q, bell.gain, bell.bandwidth))
        Design(filter, settings, bell.frequency, bell.gain, values[bell.q]);
    if (settings.AnyChanged(bell.on, kStateVariable)) filter.setStateVariable(values.IsOn(kStateVariable));
    if (settings.AnyChanged(bell.on, bell.gain)) EnableIfAudible(filter, settings, bell.on, bell.gain);
}

/// `in` times the gain of an analog Butterworth filter.
float ComputeButterResponse(bool lowPass, double hz, double cutoffHz, int order, float in) {
    // The ratio exceeds 1 on the side that is cut. At the cutoff each order gives 0.707; one
    // octave into the cut, order 4 gives 1 / sqrt(1 + 2^8), about 0.062.
    const double ratio = lowPass ? hz / cutoffHz : cutoffHz / hz;
    return static_cast<float>(in / std::sqrt(1 + (order == 1 ? ratio * ratio : std::pow(ratio, 2 * order))));
}

}  // namespace

// Fixes the order of the sections for all callers. The visitor must accept both filter types,
// hence the generic lambdas.
template <class Visitor>
void ParametricChain::ForEachSection(Visitor visit) {
    visit(lowShelf_);
    visit(highShelf_);
    for (dPARA& bell : bells_) visit(bell);
}

ParametricChain::ParametricChain() {
    lowShelf_.enable();
    highShelf_.enable();
}

void ParametricChain::Update(const ParametricSettings& settings) {
    UpdateShelf(lowShelf_, kLowShelf, settings);
    UpdateShelf(highShelf_, kHighShelf, settings);
    UpdateCut(lowPass_, kLowPass, settings);
    UpdateCut(highPass_, kHighPass, settings);
    for (int band = 0; band < Parametric::kBands; ++band)
        UpdateBell(bells_[band], BellIndices(band), settings);
}

void ParametricChain::TerminateRamps() {
    ForEachSection([](auto& section) { section.TerminateRamp(); });
}

// Each section's output is the next one's input, so `sample` is carried through the captured
// reference.
float ParametricChain::ProcessSections(float sample) {
    ForEachSection([&](auto& section) { sample = ProcessSampleAdmitted(section, sample); });
    return sample;
}

// Works in place, cuts first. A cut that is off is passed over entirely.
void ParametricChain::ProcessBlock(const ParametricSettings& settings, float* samples, int count) {
    if (settings.Values().IsOn(kHighPassOn)) ProcessAdmitted(highPass_, samples, count, 1);
    if (settings.Values().IsOn(kLowPassOn)) ProcessAdmitted(lowPass_, samples, count, 1);
    ForEachSection([&](auto& section) { ProcessAdmitted(section, samples, count); });
}

// The cuts are computed from the current settings with the analog formula, while the shelves and
// bells answer from their last design. Call Update() first if the two are to agree.
float ParametricChain::Response(const ParametricSettings& settings, float hz) {
    const auto& values = settings.Values();
    float response = 1;
    for (const Cut& cut : {kHighPass, kLowPass}) {
        if (!values.IsOn(cut.on)) continue;
        response = ComputeButterResponse(cut.type == kIIRCascadeLowpass, hz, values[cut.frequency],
                                         values.AsInt(cut.order), response);
    }
    ForEachSection([&](auto& section) { response = section.computeResponse(hz, response); });
    return response;
}

}  // namespace dsp::detail
