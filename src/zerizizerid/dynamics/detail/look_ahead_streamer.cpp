#include <zerizizerid/dynamics/detail/look_ahead_streamer.h>

namespace dsp {

void LookAheadStreamer::SetMode(int numChannels, int sampleRate, int maxBlockSize) {
    AudioProcessor::SetMode(numChannels, sampleRate, maxBlockSize);
    inner_->SetMode(numChannels, sampleRate, maxBlockSize);
    SetSystemDelay(inner_->GetSystemDelay() + inner_->GetLookAhead());
    window_.SetTailMode(numChannels, sampleRate, maxBlockSize, inner_->GetLookAhead(), true);
    Reset();
}

void LookAheadStreamer::Process(const float* const* in, int numFrames, float* const* out) {
    AudioProcessor::Process(in, numFrames, out);
    window_.Append(in, static_cast<unsigned>(numFrames), 0);
    inner_->Process(window_, numFrames, out);
    window_.Shift(numFrames);
}

void LookAheadStreamer::Reset() {
    inner_->Reset();
    window_.Reset();
}

void LookAheadStreamer::ChangeBufferSize(int maxBlockSize) {
    AudioProcessor::ChangeBufferSize(maxBlockSize);
    inner_->ChangeBufferSize(maxBlockSize);
}

}  // namespace dsp
