#pragma once

#include <zerizizerid/denoise/no_noise_param.h>

#include <span>
#include <vector>

namespace dsp::nonoise {

/// The gain rule of NoNoiseProcess, with the state that it keeps during one run. Only construction allocates.
class NOISEREDUCER {
public:
    NOISEREDUCER(int fftSize, int channels);

    /// Derives every bin's thresholds. Channels of which `record` has no print of this size will pass.
    void SetParameters(const NONOISE& record);

    /// Attenuates bins 0 to N/2 of one frame in place.
    void Reduce(float** re, float** im);

private:
    /// Magnitudes below `low` are all noise; those above `high` hold `high` of it.
    struct NoiseBand {
        double low = 0;
        double high = 0;
        double largestShare = 0;  ///< The most of the bin that may be removed.

        double GainFor(double magnitude) const;
    };

    struct Channel {
        std::vector<NoiseBand> bands;
        std::vector<double> smoothStore;  ///< The smoothed magnitudes, between margins that stay 0.
    };

    void DeriveBands(const NONOISE& record, int channel);
    void Measure(const float* re, const float* im);
    std::span<const double> Smooth(Channel& channel) const;

    int size_;
    int printedChannels_ = 0;
    double release_ = 0;
    bool firstFrame_ = true;
    std::vector<double> magnitude_;
    std::vector<Channel> channels_;
};

}  // namespace dsp::nonoise
