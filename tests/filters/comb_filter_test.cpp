/*
 * Rebuilds a time-varying comb filter's output by hand and compares. For every input sample the
 * reference runs an impulse through a cascade of pole and zero pairs at the chosen harmonics,
 * normalises the result, and adds the impulse less that response, scaled by the sample.
 * Accumulated runs the real filter over an output preset to 1, which shows that it adds to its
 * output and doesn't overwrite it. The other tests cover inputs that must add nothing and a
 * response that can't be normalised.
 */
#include <zerizizerid/filters/comb_filter.h>

#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace dsp::test {
namespace {

constexpr float kRate = 8000;
constexpr int kFrameLength = 8;

struct Frames {
    std::vector<double> f0, poles, zeros;
};

CombFilter MakeComb(std::vector<int> harmonics) {
    CombFilter comb;
    comb.SetSampleRate(kRate);
    comb.SetTVFilterInterpLength(kFrameLength);
    comb.SetHarmonicsToFilter(std::move(harmonics));
    return comb;
}

/// The output, accumulated on top of a constant 1.
Samples Accumulated(CombFilter comb, Samples in, Frames frames, std::size_t filterLength) {
    // A response starts filterLength - 1 samples after its input sample and lasts filterLength
    // samples. With 16 inputs and length 12 the last one ends at index 15 + 11 + 11 = 37, hence 38
    // samples.
    Samples out = Constant(in.size() + 2 * filterLength - 2, 1);
    float* from = in.data();
    float* to = out.data();
    comb.SetInterpFrameCount(static_cast<int>(frames.f0.size()));
    comb.Process(&from, &to, frames.f0, frames.poles.data(), frames.zeros.data());
    return out;
}

/// A pair of roots at a harmonic, part of the way from the first frame's to the second's.
std::vector<double> RootPair(const std::vector<double>& f0, const std::vector<double>& radii, int harmonic,
                             double progress) {
    const auto linear = [&](int k) {
        return -2 * radii[k] * std::cos(2 * std::numbers::pi * harmonic * f0[k] / kRate);
    };
    // The coefficients are interpolated, not the radius or the frequency: half way from radius 0.9
    // to 0.8 the last term is 0.725, not 0.85^2 = 0.7225.
    return {1, std::lerp(linear(0), linear(1), progress),
            std::lerp(radii[0] * radii[0], radii[1] * radii[1], progress)};
}

TEST(CombFilter, AddsTheImpulseLessTheNormalisedResponseOfTheGlidingCascade) {
    constexpr std::size_t kLength = 12;
    const Frames frames{{700, 900}, {0.7, 0.6}, {0.9, 0.8}};
    // Quiet input, 50 dB down, is normalised just as loud input is.
    for (const double level : {1.0, 0.003}) {
        const Samples in = Noise(2 * kFrameLength, level);
        Samples want = Constant(in.size() + 2 * kLength - 2, 1);
        for (std::size_t n = 0; n < in.size(); ++n) {
            // The first frame holds for 8 samples, then the glide starts: n = 12 gives 0.5 and the
            // last sample, n = 15, gives 0.875.
            const double progress = std::max(0.0, static_cast<double>(n) / kFrameLength - 1);
            Samples response = Impulse(kLength);
            for (const int harmonic : {1, 3}) {
                response = DirectIir(response, RootPair(frames.f0, frames.zeros, harmonic, progress),
                                     RootPair(frames.f0, frames.poles, harmonic, progress));
            }
            // Mean times length is the sum, so the scaled response sums to 1 and the difference
            // sums to 0.
            const Samples share =
                Difference(Impulse(kLength), Scaled(response, 1 / (Mean(response) * kLength)));
            for (std::size_t i = 0; i < kLength; ++i) want[n + kLength - 1 + i] += in[n] * share[i];
        }

        CombFilter comb = MakeComb({1, 3});
        comb.SetFilterLength(kLength);
        EXPECT_LT(MaxDifference(Accumulated(comb, in, frames, kLength), want), 1e-6 * level) << level;
    }
}

TEST(CombFilter, AddsNothingWithoutHarmonicsFramesOrWorkArrays) {
    const Frames frames{{700}, {0.7}, {0.9}};
    const Samples in = Noise(kFrameLength), untouched = Constant(kFrameLength + 18, 1);
    EXPECT_EQ(Accumulated(MakeComb({}), in, frames, 10), untouched);
    EXPECT_EQ(Accumulated(MakeComb({1}), in, {}, 10), untouched);
    CombFilter comb = MakeComb({1});
    comb.Deinitialize();
    EXPECT_EQ(Accumulated(comb, in, frames, 10), untouched);
    comb.Initialize();
    EXPECT_NE(Accumulated(comb, in, frames, 10), untouched);
}

TEST(CombFilter, LeavesAResponseThatSumsToZeroUnscaled) {
    // Both zeros sit at z = 1 and the poles at the origin, so the response is 1, -2, 1 with a sum
    // of 0, and dividing by it is impossible.
    const Frames doubleZeroAtDc{{0}, {0}, {1}};
    const Samples out = Accumulated(MakeComb({1}), Impulse(kFrameLength), doubleZeroAtDc, 10);
    // The impulse less the unscaled response is 0, 2, -1; on top of the constant 1 that reads 1,
    // 3, 0, 1. It starts at index 9 because the comb keeps its default length of 10.
    EXPECT_EQ(Slice(out, 9, 4), (Samples{1, 3, 0, 1}));
}

}  // namespace
}  // namespace dsp::test
