#pragma once

#include <xmmintrin.h>

namespace kivaccelerate {

/// While it lives, this thread reads subnormal numbers as zero and flushes subnormal results to zero, so
/// that a decaying filter keeps its speed. It then puts the thread's mode back as it found it.
///
/// Make one at each block entry point. Guards nest, and an inner one costs a single register read.
class [[nodiscard]] DenormalGuard {
public:
    DenormalGuard() noexcept : callerMode_(_mm_getcsr()) {
        if (ChangesMode()) _mm_setcsr(callerMode_ | kFlushBits);
    }

    ~DenormalGuard() {
        if (ChangesMode()) _mm_setcsr(callerMode_);
    }

    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    static constexpr unsigned kFlushBits = kFlushToZero | kDenormalsAreZero;

    bool ChangesMode() const noexcept { return (callerMode_ & kFlushBits) != kFlushBits; }

    unsigned callerMode_;
};

}  // namespace kivaccelerate
