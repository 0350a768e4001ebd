/*
 * Seeds the eleven generators of the noise source from one number, and sums uniform draws into
 * nearly normal ones.
 */
#include <zerizizerid/dither/white_noise.h>

#include <zerizizerid/utils/detail/additive_random.h>

namespace dsp {

WhiteNoise::WhiteNoise() : WhiteNoise(static_cast<unsigned>(detail::AdditiveRandom().Next() % 65536)) {}

WhiteNoise::WhiteNoise(unsigned seed) {
    Seed(seed);
}

void WhiteNoise::Seed(unsigned seed) {
    constexpr std::uint32_t kSaltStep = 12347;
    std::uint32_t salt = 3 * kSaltStep;
    for (std::uint32_t& state : states_) {
        seed = Step(seed);
        state = ((seed >> kDroppedBits) & 0xFFFFu) ^ salt;
        salt += kSaltStep;
    }
    // The starting position comes from the first generator, which advances one step for it, so the
    // seed also decides which generator answers first.
    index_ = static_cast<int>(GetNext(0) % kNumGenerators);
}

double WhiteNoise::fGaussian(double width) {
    // Twelve uniform values add up to a variance of exactly 1.
    constexpr int kTerms = 12;
    double sum = 0.0;
    for (int i = 0; i < kTerms; ++i) sum += fRandom();
    return (sum - kTerms * 0.5) * (width * 0.5);
}

}  // namespace dsp
