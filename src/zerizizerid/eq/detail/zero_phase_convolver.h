#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/fft/ipp_fft.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <span>
#include <vector>

namespace dsp::detail {

/// Overlap-add convolution with a symmetric impulse, fed one frame at a time. The impulse's spectrum is real,
/// so two channels share each complex transform. Only construction allocates.
class ZeroPhaseConvolver {
public:
    /// For an impulse of 2 * `halfLength` - 1 taps.
    ZeroPhaseConvolver(int halfLength, int channels);

    int Latency() const { return static_cast<int>(inputStart_ + hop_); }

    /// Takes the centre tap and those on one side of it.
    void ComputeFilterXfm(std::span<const double> taps);

    /// Swaps a frame of input for one of output. True when FilterBlock() must run before the next frame.
    bool Exchange(const float* in, float* out) {
        for (Channel& channel : channels_) {
            channel.input[inputStart_ + position_] = AdmitSample(*in++);
            *out++ = channel.finished[position_];
        }
        return ++position_ == hop_;
    }

    void FilterBlock(double gainDb);

private:
    using Buffer = kivaccelerate::AlignedVector<double>;

    struct Channel {
        Buffer input;  ///< A hop of samples, with zeros on both sides for the impulse to spread into.
        Buffer output;
        std::vector<float> finished;  ///< The first hop of `output`, narrowed while denormals are flushed.
    };

    void OverlapAdd(Buffer& result, double scale, Channel& channel) const;

    std::size_t size_;
    std::size_t inputStart_;
    std::size_t hop_;
    std::size_t position_ = 0;
    IppFFT fft_;
    Buffer response_, re_, im_;
    std::vector<Channel> channels_;
};

}  // namespace dsp::detail
