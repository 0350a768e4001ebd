#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/fft/ipp_fft.h>

#include <span>
#include <vector>

namespace dsp::noise::detail {

/// Turns white noise grey: a linear-phase filter with the inverse of the A-weighting, run by overlap-add.
///
/// Call Setup(). Then, for up to FramesToBlockEnd() frames at a time, call Exchange() for each channel and
/// Advance() once. Copying takes the source's transform, after which the source makes silence of its input.
class GreyFilter {
public:
    static constexpr int kBaseLength = 8192;

    /// Rates up to 48 kHz make do with whatever length there is.
    static int LengthFor(int sampleRate, int currentLength);
    static unsigned LatencyFor(int length);

    void Setup(int channels, int sampleRate, int length);

    int FramesToBlockEnd() const { return static_cast<int>(Hop() - position_); }
    /// Takes the white `samples`, and puts grey ones in their place.
    void Exchange(int channel, std::span<float> samples);
    void Advance(int frames);

private:
    using Doubles = kivaccelerate::AlignedVector<double>;

    std::size_t Size() const { return response_.size(); }
    std::size_t Hop() const { return Size() - 2 * reach_; }
    void DesignResponse(int sampleRate, int length);
    void FilterPair(std::size_t first);
    void OverlapAdd(const Doubles& block, Doubles& output) const;

    IppFFT fft_;
    Doubles response_;       ///< Real and even, so two channels can share a transform without mixing.
    std::size_t reach_ = 0;  ///< The taps on either side of the centre.
    std::size_t position_ = 0;
    std::vector<Doubles> inputs_;  ///< With a silent partner for an odd last channel.
    std::vector<Doubles> outputs_;
    Doubles re_;
    Doubles im_;
};

}  // namespace dsp::noise::detail
