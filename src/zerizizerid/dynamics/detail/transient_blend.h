#pragma once

#include <zerizizerid/dynamics/detail/envelope_stages.h>
#include <zerizizerid/dynamics/excitation.h>
#include <zerizizerid/framework/data_tail.h>

#include <span>
#include <vector>

namespace dsp::detail {

/// Rates each frame from 0 (steady) to 1 (a transient), by how far its level and its unpredictability stand
/// out from those of the last 50 ms.
class TransientBlend {
public:
    void SetMode(int numChannels, float sampleRate, int maxBlockSize);
    void Reset();

    /// The frames that it must see beyond the one it rates.
    std::size_t LookAhead() const;

    /// Rates the frames of `line` from `first` on. The line must reach LookAhead() frames beyond them.
    void Process(const DataTail& line, std::size_t first, std::span<float> blend);

private:
    /// A leaky differentiator and a smoother: a crude residual, against which the true one is judged.
    struct SlopeFollower {
        float Push(float sample, float coefficient);

        float previous = 0;
        float smoothed = 0;
    };

    /// A smooth curve over the peaks of a signal, and how late it is.
    struct PeakCurve : SmoothPeak {
        void Init(float holdSeconds, float smoothingSeconds, float sampleRate);

        std::size_t delay = 0;
    };

    float RateLevel(float level);
    float RateExcitation(float excitation, float slope);

    float sampleRate_ = 0;
    float fastCoefficient_ = 0;
    float slowCoefficient_ = 0;
    float slowLevel_ = 0;
    float slowRatio_ = 1;
    Excitation detector_;
    DataTail excitation_;
    std::vector<SlopeFollower> slopes_;
    PeakCurve excitationCurve_;
    PeakCurve levelCurve_;
};

}  // namespace dsp::detail
