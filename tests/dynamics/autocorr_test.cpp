/*
 * Checks a block correlator and a running one against sums worked out directly. The block tests
 * take the wanted lags from the definition or from a plain DFT, and allow an error relative to the
 * zero lag or the peak. The running tests feed one sample at a time and collect the sum of each
 * lag after every sample.
 */
#include <zerizizerid/dynamics/autocorr.h>
#include <zerizizerid/dynamics/running_autocorr.h>

#include <dynamics/limiter_twins.h>
#include <support/allocations.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace dsp::test {
namespace {

constexpr unsigned kDefault = Autocorr::kDefault;

Samples Windowed(const Samples& x) {
    // A Hann window taken at the middle of each sample and scaled to a mean of 1: four samples get
    // about 0.29, 1.71, 1.71 and 0.29.
    return Tabulate(
        x, [&](int n) { return x[n] * (1 - std::cos(std::numbers::pi * (2 * n + 1) / std::ssize(x))); });
}

Samples DirectCorrelation(const Samples& x, const Samples& y, int firstLag, int lastLag) {
    return Tabulate(Silence(lastLag - firstLag + 1), [&](int i) {
        double sum = 0;
        // A positive lag pairs y[n] with a later sample of x, so an x that trails y by 7 peaks at
        // lag 7.
        for (int n = 0; n < std::ssize(y); ++n) sum += At(x, n + firstLag + i) * y[n];
        return sum;
    });
}

TEST(Autocorr, MatchesDirectSums) {
    // The transform is the smallest power of two that holds block plus lags, so that no lag wraps
    // round: 5 + 3 fits 8, while 5 + 4 needs 16. The last case asks for a window, but with 200 of
    // 256 samples the sums are expected without it.
    const struct {
        unsigned maxLen, numLags, len, maxLag;
        bool askForWindow, windowed;
        int fftSize;
    } cases[] = {{4, kDefault, kDefault, kDefault, false, false, 8},
                 {5, 3, 5, 3, true, true, 8},
                 {5, 4, 5, 4, false, false, 16},
                 {2205, 15, kDefault, 15, true, true, 4096},
                 {256, 256, 200, 256, true, false, 512}};
    Autocorr autocorr;
    for (const auto& c : cases) {
        autocorr.SetMode(c.maxLen, c.numLags, false);
        const Samples x = Vowel(std::min(c.len, c.maxLen), 200, 8000);
        const Samples seen = c.windowed ? Windowed(x) : x;
        const int lastLag = static_cast<int>(c.maxLag == kDefault ? x.size() - 1 : c.maxLag);
        const Samples want = Scaled(DirectCorrelation(seen, seen, 0, lastLag), c.fftSize / 2);

        Samples r(want.size());
        // Copying comes before the counting, so the call alone has to do without allocations, on a
        // copy that has to carry the mode.
        Autocorr copy = autocorr;
        EXPECT_EQ(
            CountAllocations([&] { copy.GetAutocorr(x.data(), r.data(), c.maxLag, c.len, c.askForWindow); }),
            0);
        EXPECT_LT(MaxDifference(r, want), 1e-5 * want[0]) << c.maxLen;
    }
}

TEST(Autocorr, FindsWhereOneBlockLagsAnother) {
    const Samples y = Noise(100);
    const Samples x = Delayed(y, 7);
    Autocorr autocorr;
    autocorr.SetMode(100, kDefault, true);
    Samples out(99);
    autocorr.GetCrosscorr(x.data(), y.data(), out.data(), kDefault, kDefault, true, false);
    // The 99 lags run from -49 to 49, which puts lag 0 at index 49.
    EXPECT_EQ(PeakPosition(out), 49u + 7);
    EXPECT_LT(MaxDifference(out, DirectCorrelation(Windowed(x), Windowed(y), -49, 49)), 1e-5 * Peak(out));
}

TEST(Autocorr, RootFormsTransformTheMagnitudeSpectrum) {
    const Samples x = Noise(40);
    // 40 samples and 20 lags need 60 points, so the transform has 64, and the 32 below is half of
    // that.
    std::vector<Complex> bins = DirectDft(Padded(x, 24));
    for (Complex& bin : bins) bin = std::abs(bin);
    const std::vector<Complex> lags = DirectInverseDft(bins);
    const Samples want = Tabulate(Silence(21), [&](int lag) { return lags[lag].real(); });

    Autocorr autocorr;
    autocorr.SetMode(40, 20, true);
    Samples r(21);
    autocorr.GetSqrtAutocorr(x.data(), r.data(), 20, 40, false);
    EXPECT_LT(MaxDifference(Scaled(r, 1.0 / 32), want), 1e-5 * want[0]);
    Samples both(41);
    autocorr.GetCrosscorr(x.data(), x.data(), both.data(), 20, 40, false, true);
    EXPECT_LT(MaxDifference(Slice(both, 20), want), 1e-5 * want[0]);
}

TEST(RunningAutocorr, SumsTheClampedProductsEvenAtFullScale) {
    // The ones outlast the longest window and lag, 23 + 5 samples, so a sum reaches its bound of
    // 23.
    const Samples x = Concatenated({Noise(200, 1.5), Constant(50, 1), Noise(50)});
    for (const int window : {0, 1, 16, 23}) {
        RunningAutocorr running;
        running.SetMode(static_cast<unsigned>(window), 2, 5);
        for (int t = 0; t < std::ssize(x); ++t) {
            float out[4];
            running.RunAutocorr(x[t], out);
            for (int lag = 2; lag <= 5; ++lag) {
                double want = 0;
                for (int n = t; n > t - std::max(window, 1); --n)
                    want += std::clamp(At(x, n) * At(x, n - lag), -1.0, 1.0);
                ASSERT_NEAR(out[lag - 2], want, 1e-5) << "window " << window << " at " << t;
            }
        }
    }
}

// The sums must come out as if the sample were silence, through the whole window that it stays in.
TEST(RunningAutocorr, CountsABadSampleAsSilence) {
    constexpr int kLags = 4;
    const auto sums = [](const Samples& in) {
        RunningAutocorr running;
        running.SetMode(16, 2, 1 + kLags);
        Samples out(kLags * in.size());
        for (std::size_t t = 0; t < in.size(); ++t) running.RunAutocorr(in[t], &out[kLags * t]);
        return out;
    };
    Samples x = Noise(120, 0.9);
    constexpr int kAt = 40;
    x[kAt] = 0;
    const Samples silent = sums(x);
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -1e30f, 0x1.000002p20f}) {
        x[kAt] = bad;
        const Samples spoilt = sums(x);
        // At lag 5 in a window of 16 the sample counts until t = 60; the sums after that show
        // whether a trace of it stays behind. A NaN would differ even from itself.
        const auto differs = std::ranges::mismatch(spoilt, silent).in1;
        EXPECT_EQ(differs, spoilt.end())
            << bad << " changes the sums from sample " << (differs - spoilt.begin()) / kLags;
    }
}

}  // namespace
}  // namespace dsp::test
