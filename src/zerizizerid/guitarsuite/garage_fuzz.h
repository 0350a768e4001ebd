#pragma once

#include <kivcore/export.h>
#include <kivcore/flags.h>
#include <zerizizerid/guitarsuite/distortion.h>

namespace dsp::guitarsuite::garagefuzz {

/// Soft clipping along tanh(steepness * x / 2). See Distortion for the gains and the contract.
class ZERIZIZERID_API GarageFuzz : public Distortion {
public:
    explicit GarageFuzz(const kivmediatypes::AudioChannelLayout& layout);

    /// 0 to 1, 0.4 by default: a steepness of 1 to 10.
    void SetTrash(float trash);

    /// A channel marked in `silent` keeps its samples. In the others, a NaN, an infinity or a sample beyond
    /// 2^20 in magnitude becomes 0.
    void ProcessInPlace(unsigned frames, float* const* channels,
                        const kivcore::utility::ChannelFlags& silent);

private:
    void ProcessChannel(unsigned frames, float* samples) const;

    float steepness_ = 1;
};

}  // namespace dsp::guitarsuite::garagefuzz
