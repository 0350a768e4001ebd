/*
 * Forwards each call to an AdaptiveReducer that the object owns, so that the header needs only a
 * forward declaration of it.
 */
#include <zerizizerid/denoise/single_channel_adaptive_noise.h>

#include <zerizizerid/denoise/detail/adaptive/reducer.h>

namespace dsp {

using denoise::AdaptiveReducer;

SingleChannelAdaptiveNoise::SingleChannelAdaptiveNoise()
    : reducer_(std::make_unique<AdaptiveReducer>(denoise::AdaptiveSettings(1))) {}

SingleChannelAdaptiveNoise& SingleChannelAdaptiveNoise::operator=(const SingleChannelAdaptiveNoise& other) {
    // Only the settings are handed over, not the audio in progress. Self-assignment is skipped and
    // leaves the reducer as it is.
    if (this != &other) reducer_->Assign(other.reducer_->Settings());
    return *this;
}

// Defaulted here because std::unique_ptr needs the complete AdaptiveReducer type to delete it.
SingleChannelAdaptiveNoise::~SingleChannelAdaptiveNoise() = default;

void SingleChannelAdaptiveNoise::SetSampleRate(int sampleRate) {
    reducer_->SetSampleRate(sampleRate);
}

void SingleChannelAdaptiveNoise::Resume() {
    reducer_->Resume();
}

void SingleChannelAdaptiveNoise::Process(float* in, float* out, int frames) {
    // The reducer takes an array of channel pointers; the address of each parameter serves as an
    // array of one.
    reducer_->Process(&in, &out, frames);
}

void SingleChannelAdaptiveNoise::Suspend() {
    reducer_->Suspend();
}

int SingleChannelAdaptiveNoise::GetLatency() const {
    return reducer_->GetLatency();
}

void SingleChannelAdaptiveNoise::SetParameter(int index, float value) {
    reducer_->SetParameter(index, value);
}

float SingleChannelAdaptiveNoise::GetParameter(int index) const {
    return reducer_->Settings().parameters.Get(index);
}

void SingleChannelAdaptiveNoise::GetBounds(int index, float& minimum, float& maximum) {
    reducer_->Settings().parameters.GetBounds(index, minimum, maximum);
}

}  // namespace dsp
