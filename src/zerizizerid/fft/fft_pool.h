#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/fft.h>
#include <kivcore/export.h>

#include <array>
#include <memory>
#include <string>

namespace dsp {

/// Real float FFT states, one for each order, made on demand and sharing one work buffer:
///
///     pool.AddOrder(order);
///     kivaccelerate::transform::FFTFwd(in, out, *pool.GetFFT(order), pool.GetFFTBuffer());
///
/// Only the first use of an order allocates. Movable, not copyable. One thread at a time.
class ZERIZIZERID_API FFTPool {
public:
    /// The name only tells pools apart in a debugger.
    explicit FFTPool(const std::string& name);

    FFTPool(FFTPool&&) noexcept = default;
    FFTPool& operator=(FFTPool&&) noexcept = default;

    /// Prepares transforms of 2^order points. Does nothing above kivaccelerate::kMaxFFTOrder.
    void AddOrder(unsigned order);

    /// The state of that order, added if need be, which lives as long as the pool; null above
    /// kivaccelerate::kMaxFFTOrder.
    kivaccelerate::FFTState_Float* GetFFT(unsigned order);

    /// The work area for all the states, or null while there is none. A new order may move it, so ask
    /// after the last one is added.
    unsigned char* GetFFTBuffer() const;

private:
    std::string name_;
    std::array<std::unique_ptr<kivaccelerate::FFTState_Float>, kivaccelerate::kMaxFFTOrder + 1> states_;
    mutable kivaccelerate::AlignedVector<unsigned char> work_;
};

}  // namespace dsp
