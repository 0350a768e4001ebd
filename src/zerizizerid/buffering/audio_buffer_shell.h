#pragma once

#include <kivcore/export.h>
#include <kivcore/memory_recycler.h>
#include <zerizizerid/buffering/audio_buffer.h>

namespace dsp {

/// An AudioBuffer over channel arrays that the caller owns and keeps alive.
///
/// Call Init(), then Assign() for each block. Only Init() allocates. The arrays need no alignment.
class ZERIZIZERID_API AudioBufferShell : public AudioBuffer {
public:
    AudioBufferShell() = default;
    AudioBufferShell(const AudioBufferShell&) = delete;
    AudioBufferShell& operator=(const AudioBufferShell&) = delete;
    ~AudioBufferShell() override;

    /// Sets the channel count. The shell must be assigned (again) before use.
    void Init(unsigned numChannels);

    /// Takes one pointer a channel from `channels`, each to `frames` samples, and marks all as signal.
    void Assign(float** channels, unsigned frames);

private:
    kivcore::utility::RecycledMemory tableStorage_;
};

}  // namespace dsp
