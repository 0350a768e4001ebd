#pragma once

#include <kivcore/export.h>
#include <kivcore/flags.h>
#include <zerizizerid/guitarsuite/distortion.h>

namespace dsp::guitarsuite::smoothoverdrive {

/// Soft clipping along x / (1 + |x|), trimmed by 6 dB. See Distortion for the gains and the contract.
class ZERIZIZERID_API SmoothOverdrive : public Distortion {
public:
    explicit SmoothOverdrive(const kivmediatypes::AudioChannelLayout& layout);

    /// 0 to 1, 0.4 by default: 0 to 30 dB more into the shaper. At 0 the shaper is skipped altogether.
    void SetTrash(float trash);

    /// A channel marked in `silent` keeps its samples. In the others, a NaN, an infinity or a sample beyond
    /// 2^20 in magnitude becomes 0.
    void ProcessInPlace(unsigned frames, float* const* channels,
                        const kivcore::utility::ChannelFlags& silent);

private:
    float trashGain_ = 1;
};

}  // namespace dsp::guitarsuite::smoothoverdrive
