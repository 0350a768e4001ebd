#pragma once

#include <kivcore/export.h>

#include <array>
#include <cstdint>

namespace dsp {

/// A fast noise source: eleven linear congruential generators that take turns.
///
/// Equal seeds give equal sequences on every platform, and a copy continues with the values of the
/// object it was copied from. Nothing allocates. One thread at a time.
class ZERIZIZERID_API WhiteNoise {
public:
    /// Takes the same seed in every object: the first draw of glibc's `rand()`, modulo 65536.
    WhiteNoise();
    explicit WhiteNoise(unsigned seed);

    /// Restarts the sequence.
    void Seed(unsigned seed);

    /// A uniform value in [0, 1), a multiple of 2^-23.
    double fRandom() { return dwWhite() * kOutputStep; }

    /// A nearly normal value with mean 0 and a standard deviation of half of `width`; it never
    /// lies further than 3 * `width` from 0. Draws twelve values.
    double fGaussian(double width);

    /// A uniform 23-bit value, 0 to 8388607.
    unsigned dwWhite() {
        index_ = index_ + 1 == kNumGenerators ? 0 : index_ + 1;
        return GetNext(index_);
    }

private:
    static constexpr int kNumGenerators = 11;
    static constexpr int kDroppedBits = 9;
    static constexpr double kOutputStep = 1.0 / (1 << (32 - kDroppedBits));

    static constexpr std::uint32_t Step(std::uint32_t state) { return state * 196314165u + 907633515u; }

    unsigned GetNext(int generator) {
        states_[generator] = Step(states_[generator]);
        return states_[generator] >> kDroppedBits;
    }

    std::array<std::uint32_t, kNumGenerators> states_{};
    int index_ = 0;
};

}  // namespace dsp
