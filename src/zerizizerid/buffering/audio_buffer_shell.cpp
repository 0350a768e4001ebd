#include <zerizizerid/buffering/audio_buffer_shell.h>

#include <algorithm>

namespace dsp {

AudioBufferShell::~AudioBufferShell() = default;

void AudioBufferShell::Init(unsigned numChannels) {
    InitChannelTable(tableStorage_, numChannels);
}

void AudioBufferShell::Assign(float** channels, unsigned frames) {
    std::copy_n(channels, layout_.numChannels, layout_.channels);
    layout_.useSize = frames;
    layout_.capacity = frames;
    SetNonZero();
}

}  // namespace dsp
