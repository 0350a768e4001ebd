#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/export.h>
#include <zerizizerid/declick/noclick.h>
#include <zerizizerid/framework/dsp_process.h>

#include <memory>
#include <span>
#include <vector>

namespace dsp::declick {
struct ClipEngine;
}

namespace dsp::noclick {

/// Repairs the regions in the to-repair lists of a record, and passes the rest of the audio unchanged.
///
/// Call SetSelection() and Start(), then Process() with blocks of any size, in place or not. The output lags
/// by 4096 frames. After Done(), the handled flags in GetParam() tell which regions were repaired.
///
/// A region stays unhandled if it lies in digital silence, starts over 1024 samples before the stream, or is
/// too long: up to 181 samples always fit, and 378 or more never do. Regions that touch count as one.
/// Process() allocates only when over 100 regions fall within 2048 frames. One thread at a time.
class ZERIZIZERID_API ReplaceClicks : public DSPProcess {
public:
    /// Copies the record. Its rate and channel count hold over any given later.
    explicit ReplaceClicks(const NOCLICK* param);
    ReplaceClicks(const ReplaceClicks&) = delete;
    ReplaceClicks& operator=(const ReplaceClicks&) = delete;
    ~ReplaceClicks() override;

    /// The frames of context that a host should stream before and after a selection: 1024 each.
    static void GetPrePostRoll(long long& pre, long long& post);

    /// `start` is the position of the first frame to come, pre-roll included, on the scale of the lists.
    /// `length` is not used. Returns true.
    bool SetSelection(long long start, long long length) override;

    /// Begins a new stream. Regions that an earlier one handled are not repaired again.
    void Start() override;

    void Process(float** in, float** out, int numChannels, int numFrames) override;

    /// Flags the found regions that were repaired.
    void Done() override;

    int GetLatency() const override;

    NOCLICK* GetParam() { return &param_; }

private:
    struct Channel {
        kivaccelerate::AlignedVector<float> block;  ///< The previous hop, then the one being filled.
        kivaccelerate::AlignedVector<float> ready;  ///< The hop being played.
        std::size_t cursor = 0;                     ///< The first region that is not yet due.
    };

    void FinishHop();
    void Repair(std::span<float> block, std::span<utils::Range> regions);

    NOCLICK param_;
    std::unique_ptr<declick::ClipEngine> engine_;
    std::vector<Channel> channels_;
    long long position_ = 0;  ///< Of the hop being filled.
    int filled_ = 0;
};

}  // namespace dsp::noclick
