#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/resample/resample_int.h>

#include <span>
#include <vector>

namespace dsp::detail {

/// The level map of a sliding window of input, for all channels together. Each call maps only what is new.
class OverMap {
public:
    /// With analog detection, the last frames of a window are mapped provisionally and again by the next
    /// call.
    static constexpr std::size_t kProvisionalFrames = 31;

    void SetMode(int numChannels, int sampleRate, int maxBlockSize, int lookAheadFrames);
    void Reset();

    /// `window` holds the look-ahead and then `frames` new frames. The result is as long, and is valid until
    /// the next call.
    std::span<const float> Update(const float* const* window, std::size_t frames, float thresholdDb,
                                  bool analogDetection);

private:
    void FindPeaksBetweenSamples(const float* const* window, std::size_t first, std::span<float> peaks);

    DataTail1D map_;
    std::size_t lastBlockFrames_ = 0;
    std::size_t finalFrames_ = 0;  ///< How much of the next window is already mapped for good.
    kivaccelerate::AlignedVector<float> peaks_;
    ResampleInt upsampler_;
    std::vector<const float*> upsamplerInput_;
    DataTail upsampled_;
};

}  // namespace dsp::detail
