#pragma once

#include <zerizizerid/convolution/detail/spectra.h>
#include <zerizizerid/fft/fft_pool.h>

#include <string>

namespace dsp::convolution::detail {

/// Real transforms for partitions of several sizes, each twice as long as its partition, on one scratch.
class PooledFft {
public:
    /// Plans for every power of two from `smallest` to `largest` frames. Nothing else allocates.
    PooledFft(const std::string& name, std::size_t smallest, std::size_t largest);

    /// Transforms `block` followed by zeros up to twice `partitionFrames`.
    void Forward(std::size_t partitionFrames, std::span<const float> block, Spectrum& spectrum);

    /// Returns twice `partitionFrames` samples, valid until the next transform.
    std::span<const float> Inverse(std::size_t partitionFrames, const Spectrum& spectrum);

private:
    FFTPool pool_;
    Samples time_;
};

}  // namespace dsp::convolution::detail
