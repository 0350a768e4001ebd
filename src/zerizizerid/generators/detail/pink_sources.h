#pragma once

#include <zerizizerid/generators/detail/random_generators.h>
#include <zerizizerid/utils/detail/additive_random.h>

#include <array>

namespace dsp::noise::detail {

/// Pink noise as the sum of five held values, of which each frame renews at most one, chosen at random.
class StochasticPink {
public:
    void Restart(ElevenStreams& random) {
        for (float& stage : stages_) stage = random.Uniform();
    }

    float NewPinkNext(ElevenStreams& random) {
        const float draw = random.Uniform();
        std::size_t chosen = 0;
        for (const float probability : kCumulativeProbabilities) chosen += probability < draw ? 1 : 0;
        if (chosen < kStages) stages_[chosen] = random.GetWhiteNoise(kAmplitudes[chosen]);
        return stages_[0] + stages_[1] + stages_[2] + stages_[3] + stages_[4];
    }

private:
    static constexpr std::size_t kStages = 5;
    static constexpr float kCumulativeProbabilities[kStages] = {0.00198f, 0.01478f, 0.06378f, 0.23378f,
                                                                0.91578f};
    static constexpr float kAmplitudes[kStages] = {3.8024f, 2.9694f, 2.5970f, 3.0870f, 3.4006f};

    std::array<float, kStages> stages_{};
};

/// Pink noise in whole numbers, as the sum of a held value for each bit of a counter, which is renewed
/// whenever its bit changes.
class CounterPink {
public:
    /// For values around the middle of `low` to `high`, and a longest period of `span`, which is at least 4.
    /// Draws where the counter starts from `random`.
    void pinkSetRange(int low, int high, int span, dsp::detail::AdditiveRandom& random);

    int pinkNext(Congruential21& random);

private:
    static constexpr int kMostRows = 16;

    int rowCount_ = 0;
    int rowRange_ = 0;
    int sum_ = 0;
    int counter_ = 0;
    std::array<int, kMostRows> rows_{};
};

}  // namespace dsp::noise::detail
