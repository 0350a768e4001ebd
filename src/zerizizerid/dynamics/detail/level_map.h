#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/resample/resample_int.h>

#include <span>

namespace dsp::detail {

/// Finds by how many dB each frame of each channel exceeds a threshold, with the channels linked.
class LevelMap {
public:
    struct Settings {
        float thresholdDb = -3;
        float linking = 1;  ///< The weight of the other channels' peaks.
        bool fullyLinked = true;
        bool analogDetection = false;
    };

    void SetMode(int numChannels, int sampleRate, int maxBlockSize);
    void Reset();

    /// The frames that it must see beyond the one it maps: the delay of the oversampling filter, if that
    /// runs.
    static std::size_t LookAhead(const Settings& settings);

    /// Maps `frames` of `line` from `first` on. When fully linked it writes only the first row.
    void Build(DataTail& line, std::size_t first, std::size_t frames, const Settings& settings);

    const float* Row(std::size_t row) const { return rows_.GetPointer()[row]; }

private:
    void MeasureBetweenSamples(DataTail& line, std::size_t first, std::size_t frames);
    void Link(std::size_t row, float weightOfOthers, std::span<float> linked) const;

    ResampleInt upsampler_;
    DataTail oversampled_;
    DataTail peaks_;
    DataTail rows_;
    kivaccelerate::AlignedVector<float> linked_;
};

}  // namespace dsp::detail
