/*
 * Forwards the processing interface to one AdaptiveReducer, which holds the settings and does the
 * work. Start and Resume are the same step, as are Done and Suspend, and both forms of Process.
 * Parameters are read back from the reducer's settings, so no second copy has to be kept in step.
 */
#include <zerizizerid/denoise/adaptive_noise.h>

#include <zerizizerid/denoise/detail/adaptive/reducer.h>
#include <zerizizerid/utils/rounding.h>

namespace dsp {

using denoise::AdaptiveReducer;

AdaptiveNoise::AdaptiveNoise() : reducer_(std::make_unique<AdaptiveReducer>(denoise::AdaptiveSettings(2))) {}

AdaptiveNoise::AdaptiveNoise(const AdaptiveNoise& other)
    : DSPProcess(other), reducer_(std::make_unique<AdaptiveReducer>(other.reducer_->Settings())) {}

AdaptiveNoise& AdaptiveNoise::operator=(const AdaptiveNoise& other) {
    // Reuses the reducer that is there instead of making a new one, so its noise sequence goes on
    // through the assignment.
    if (this != &other) reducer_->Assign(other.reducer_->Settings());
    return *this;
}

// Defined here because destroying the unique_ptr needs the complete AdaptiveReducer, which the
// header only declares.
AdaptiveNoise::~AdaptiveNoise() = default;

void AdaptiveNoise::SetIOConfig(int channels, float sampleRate) {
    SetChannels(channels);
    SetSampleRate(SaturatingCast(sampleRate));
}

void AdaptiveNoise::SetChannels(int channels) {
    reducer_->SetChannels(channels);
}

void AdaptiveNoise::SetSampleRate(int sampleRate) {
    reducer_->SetSampleRate(sampleRate);
}

void AdaptiveNoise::Start() {
    Resume();
}

void AdaptiveNoise::Resume() {
    reducer_->Resume();
}

void AdaptiveNoise::Process(float** in, float** out, int /*channels*/, int frames) {
    ProcessReplacing(in, out, frames);
}

void AdaptiveNoise::ProcessReplacing(float** in, float** out, int frames) {
    reducer_->Process(in, out, frames);
}

void AdaptiveNoise::Done() {
    Suspend();
}

void AdaptiveNoise::Suspend() {
    reducer_->Suspend();
}

int AdaptiveNoise::GetLatency() const {
    return reducer_->GetLatency();
}

void AdaptiveNoise::SetParameter(int index, float value) {
    reducer_->SetParameter(index, value);
}

float AdaptiveNoise::GetParameter(int index) const {
    return reducer_->Settings().parameters.Get(index);
}

void AdaptiveNoise::GetBounds(int index, float& minimum, float& maximum) {
    reducer_->Settings().parameters.GetBounds(index, minimum, maximum);
}

}  // namespace dsp
