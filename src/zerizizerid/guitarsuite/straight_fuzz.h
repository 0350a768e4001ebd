#pragma once

#include <kivcore/export.h>
#include <kivcore/flags.h>
#include <zerizizerid/guitarsuite/distortion.h>

namespace dsp::guitarsuite::straightfuzz {

/// Hard clipping of all channels together, trimmed by 3 dB. See Distortion for the gains and the contract.
///
/// In a frame where any channel exceeds the clip level, every channel jumps to that level with its own sign.
/// A sample of 0 counts as negative.
class ZERIZIZERID_API StraightFuzz : public Distortion {
public:
    explicit StraightFuzz(const kivmediatypes::AudioChannelLayout& layout);

    /// 0 to 1, 0.4 by default: a clip level of 0 to -51.2 dB, and 0 to 35 dB of make-up gain.
    void SetTrash(float trash);

    /// A channel marked in `silent` keeps its samples and sets off no clipping. In the others, a NaN, an
    /// infinity or a sample beyond 2^20 in magnitude becomes 0.
    void ProcessInPlace(unsigned frames, float* const* channels,
                        const kivcore::utility::ChannelFlags& silent);

private:
    void ProcessChunk(unsigned first, unsigned frames, float* const* channels,
                      kivcore::utility::ChannelFlags silent) const;

    float clipLevel_ = 1;
    float makeUpGain_ = 1;
};

}  // namespace dsp::guitarsuite::straightfuzz
