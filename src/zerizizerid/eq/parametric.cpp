/*
 * Runs the equaliser through chains of filters that are brought up to date lazily. Setters store
 * values and mark them stale; CatchUp(), at the head of the processing and response calls,
 * rebuilds missing chains and applies pending settings before a sample is touched. Behind it,
 * Deinitialize() empties the chains, Initialize() makes fresh ones with the change flags set, and
 * SetRuntimeParams() pushes the settings into them.
 */
#include <zerizizerid/eq/parametric.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/copy.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/eq/detail/parametric_chain.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <span>
#include <vector>

namespace dsp {
namespace {

/// Below 40 Hz half the rate falls below the lowest frequency, 20 Hz.
constexpr dsp::detail::FormatRange kFormats{.lowestRate = 40};

}  // namespace

struct Parametric::State {
    detail::ParametricSettings settings;
    int channels = 1;  ///< As many as the host's buffers hold, 0 too.
    bool running = false;
    bool parametersChanged = true;
    float outputGain = 1;
    /// One a channel, and at least one, which draws the response; empty while they need rebuilding.
    std::vector<detail::ParametricChain> chains;
};

Parametric::Parametric() : state_(std::make_unique<State>()) {
    Initialize();
}

Parametric::Parametric(const Parametric& other) : Parametric() {
    *this = other;
}

Parametric& Parametric::operator=(const Parametric& other) {
    if (this == &other) return *this;
    state_->settings = other.state_->settings;
    state_->running = other.state_->running;
    // A count that the source holds was accepted there, so this call goes through and empties the
    // chains; filters designed for the former settings cannot survive.
    SetChannels(other.state_->channels);
    if (state_->running) Resume();
    return *this;
}

Parametric::~Parametric() = default;

void Parametric::SetChannels(int channels) {
    if (channels > kFormats.mostChannels) return;
    Deinitialize();
    state_->channels = std::max(channels, 0);
}

void Parametric::SetSampleRate(int sampleRate) {
    if (!kFormats.HasRate(sampleRate)) return;
    Deinitialize();
    state_->settings.SetSampleRate(sampleRate);
}

void Parametric::SetParameter(int index, float value) {
    // The |= keeps an earlier change pending when this call reports none.
    state_->parametersChanged |= state_->settings.Set(index, value);
}

float Parametric::GetParameter(int index) const {
    return state_->settings.Values().Get(index);
}

void Parametric::GetBounds(int index, float& minimum, float& maximum) {
    state_->settings.Values().GetBounds(index, minimum, maximum);
}

void Parametric::Resume() {
    Initialize();
    SetRuntimeParams();
    state_->running = true;
    // Has to follow the update, which is what starts the glides.
    for (auto& chain : state_->chains) chain.TerminateRamps();
}

void Parametric::Suspend() {
    // Processing does not consult the flag and goes on filtering; what it unlocks is
    // SetupFilters().
    state_->running = false;
}

void Parametric::SetupFilters() {
    if (state_->running) return;
    Initialize();
    SetRuntimeParams();
}

void Parametric::ProcessOneSample(float* in, float* out) {
    CatchUp();
    const kivaccelerate::DenormalGuard guard;
    // With 0 channels there is still one chain; cutting the span to the channel count keeps the
    // loop from touching the buffers.
    for (auto& chain : std::span(state_->chains).first(static_cast<std::size_t>(state_->channels))) {
        *out++ = chain.ProcessSections(detail::AdmitSample(*in++)) * state_->outputGain;
    }
}

void Parametric::Process(float* in, float* out, int count) {
    CatchUp();
    // A negative count must not reach the cast, which would turn it into a huge length.
    if (count < 1 || state_->channels == 0) return;
    const auto frames = static_cast<std::size_t>(count);
    kivaccelerate::utility::Copy(frames, in, out);
    detail::SilenceBadSamples({out, frames});
    // Bypass leaves after the cleaning, so bad samples are silenced here too, and the output gain
    // is not applied.
    if (state_->settings.Values().IsOn(kBypass)) return;

    const kivaccelerate::DenormalGuard guard;
    state_->chains.front().ProcessBlock(state_->settings, out, count);
    kivaccelerate::utility::MulConstant_InPlace(frames, out, state_->outputGain);
}

float Parametric::ComputeFilterResponse(float frequency) {
    constexpr float kLargestResponse = 256;
    CatchUp();
    const float response = state_->chains.front().Response(state_->settings, frequency);
    return std::clamp(response, -kLargestResponse, kLargestResponse);
}

void Parametric::ClearAllParameterChangedFlags() {
    state_->settings.changed.reset();
}

void Parametric::SetAllParameterChangedFlags() {
    state_->settings.changed.set();
}

void Parametric::Initialize() {
    Deinitialize();
    // Runs on an emptied vector, so that the chains are new; resizing a filled one would keep old
    // history.
    state_->chains.resize(static_cast<std::size_t>(std::max(state_->channels, 1)));
    SetAllParameterChangedFlags();
}

void Parametric::Deinitialize() {
    state_->chains.clear();
    state_->parametersChanged = true;
}

void Parametric::SetRuntimeParams() {
    // The chains are handed the same change flags, so these may be cleared only after the last one
    // is updated.
    for (auto& chain : state_->chains) chain.Update(state_->settings);
    state_->outputGain = static_cast<float>(DbToGain(double{GetParameter(kOutputGain)}));
    state_->parametersChanged = false;
    ClearAllParameterChangedFlags();
}

void Parametric::CatchUp() {
    // Initialize() sets parametersChanged, so a rebuild runs on into the second step.
    if (state_->chains.empty()) Initialize();
    if (state_->parametersChanged) SetRuntimeParams();
}

}  // namespace dsp
