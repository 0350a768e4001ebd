/*
 * Keeps the stream format for the derived processors and grows the block limit on demand: an
 * oversized block leads from Process() through ChangeBufferSize() to SetMode().
 */
#include <zerizizerid/framework/audio_processor.h>

#include <zerizizerid/utils/detail/pieces.h>

namespace dsp {

AudioProcessor::AudioProcessor() = default;

AudioProcessor::~AudioProcessor() = default;

void AudioProcessor::SetMode(int numChannels, int sampleRate, int maxBlockSize) {
    numChannels_ = numChannels;
    samplingRate_ = sampleRate;
    maxBlockSize_ = detail::UsableMaximum(maxBlockSize);
}

void AudioProcessor::Process(const float* const* /*in*/, int numFrames, float* const* /*out*/) {
    if (numFrames > maxBlockSize_) ChangeBufferSize(numFrames);
}

void AudioProcessor::Reset() {}

void AudioProcessor::ChangeBufferSize(int maxBlockSize) {
    // The call is virtual, so a derived SetMode() resizes its own state too.
    SetMode(numChannels_, samplingRate_, maxBlockSize);
}

}  // namespace dsp
