#pragma once

#include <kivcore/export.h>
#include <zerizizerid/buffering/audio_buffer.h>
#include <zerizizerid/framework/dsp_process.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace dsp {

/// One place in a DSPProcessChain. Copies share the process.
struct ZERIZIZERID_API SlotInfo {
    SlotInfo() = default;
    SlotInfo(std::shared_ptr<DSPProcess> slotProcess, bool slotEnabled);

    void Swap(SlotInfo& other) noexcept;

    /// Whether both hold the very same process, equally enabled.
    bool operator==(const SlotInfo&) const = default;

    std::shared_ptr<DSPProcess> process;
    bool enabled = false;
};

/// Runs several clip processes, in the order of their slot numbers, as if they were one.
///
/// Only Process() and GetLatency() pass over a disabled slot. Every other call reaches it, so it can be
/// enabled later without being set up again. The chain never flushes its slots. A copy shares their
/// processes. Only Add(), SetIOConfig() and copying allocate. One thread at a time.
class ZERIZIZERID_API DSPProcessChain : public DSPProcess {
public:
    /// The longest block that a slot is given when the chain holds two or more.
    static constexpr int kChunkFrames = 8192;

    /// No slots, no channels, 44100 Hz.
    DSPProcessChain();
    DSPProcessChain(const DSPProcessChain& other);
    DSPProcessChain& operator=(const DSPProcessChain& other);
    ~DSPProcessChain() override;

    /// Fills or replaces a slot; a null process empties it. The process is not told the format.
    void Add(int slot, const SlotInfo& info);
    void Remove(int slot);

    /// Returns false, and leaves `info` alone, when the slot is empty.
    bool Get(int slot, SlotInfo& info) const;

    /// Asks every slot, and returns whether all of them accept.
    bool SetSelection(long long start, long long length) override;

    /// Does nothing, for slots added meanwhile either, when the format is the one already set. It refuses a
    /// channel count beyond 0 to 1024, and keeps the format it had; the slots judge the rate themselves.
    void SetIOConfig(int numChannels, float sampleRate) override;

    void Start() override;

    /// `numChannels` is that of SetIOConfig(). A block of another count is ignored where it would be read
    /// beyond its channels: by a chain of more than one slot, and by one enabled slot when the count is
    /// smaller. An empty chain does not write `out`. A chain of one slot hands it the block as it is; any
    /// longer chain may be run in place.
    void Process(float** in, float** out, int numChannels, int numFrames) override;

    void Done() override;

    /// The sum over the enabled slots.
    int GetLatency() const override;

    void ParameterChanged() override;

private:
    /// One of the two buffers between which the slots pass a chunk to and fro.
    struct WorkBuffer {
        void Init(int numChannels);

        /// A fresh array of the channel pointers, which a slot may change at no harm to the buffer.
        float** LendChannels();

        AudioBuffer samples;
        std::vector<float*> lentChannels;
    };

    /// Runs the chunk held by the first work buffer, and returns the buffer that holds the result.
    const AudioBuffer& RunEnabledSlots(int numFrames);
    void ProcessInChunks(float** in, float** out, int numChannels, int numFrames);

    int numChannels_ = 0;
    float sampleRate_ = 44100;
    std::map<int, SlotInfo> slots_;
    std::array<WorkBuffer, 2> work_;
};

}  // namespace dsp
