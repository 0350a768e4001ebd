#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>
#include <zerizizerid/declip/detail/polynomial_interpolator.h>
#include <zerizizerid/declip/detail/spectral_interpolator.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace dsp::test {
namespace {

Samples Interpolated(Samples window, SampleSpan textureSource, int first, int last) {
    noclip::PolynomialInterpolator interpolator(static_cast<int>(window.size()));
    interpolator.KeepUnrepaired(textureSource.data());
    interpolator.Interpolate(window.data(), first, last, {-1, 1});
    return window;
}

/// A level of 0.5 under the fastest ripple there is.
Samples RoughLevel(double ripple = 0.1) {
    return Mixed(Constant(400, 0.5), Sine(400, 1, 2, ripple, std::acos(0.0)));
}

TEST(PolynomialInterpolator, AShortRunOnRoughMaterialArchesToTheGuessedPeak) {
    const double peak = 0.6 * std::pow(10, 6 / (std::pow(6, 1.3) / 45 + 8) / 11);
    EXPECT_NEAR(Interpolated(RoughLevel(), Silence(400), 200, 204)[202], peak, 1e-6);
}

TEST(PolynomialInterpolator, ALongRunIgnoresTheRippleInItsSlopesAndTakesItAsTexture) {
    const Samples smooth = Interpolated(RoughLevel(), Silence(400), 200, 240);
    EXPECT_LT(MaxDifference(Slice(smooth, 200, 41), Constant(41, 0.4)), 1e-3);

    // The texture's high-pass has unit gain at the ripple's frequency.
    const Samples texture = Difference(Interpolated(RoughLevel(), RoughLevel(), 200, 240), smooth);
    EXPECT_NEAR(texture[220], 0.11, 1e-3);
    EXPECT_NEAR(texture[221], -0.11, 1e-3);
    EXPECT_LT(std::abs(texture[198]) + std::abs(texture[240]), 1e-4);
}

// Parabolas miss a ripple of r at the fastest frequency by 8r, so beside the run it is 8r rough for rails 2
// apart. Material rougher than 0.05 takes texture, at full strength from runs of 23 samples and half of it at
// 15: the strength grows over the 16 lengths above 7.
TEST(PolynomialInterpolator, TexturesRoughMaterialInProportionToTheLengthOfTheRun) {
    const struct {
        double ripple;
        int last, at;
        double want;
    } cases[] = {{0.1, 240, 220, 0.11},
                 {0.1, 222, 210, 0.11},
                 {0.1, 214, 206, 0.055},
                 {0.01, 240, 220, 0.11},
                 {0.005, 240, 220, 0}};
    for (const auto& c : cases) {
        const Samples texture = Difference(Interpolated(RoughLevel(c.ripple), RoughLevel(), 200, c.last),
                                           Interpolated(RoughLevel(c.ripple), Silence(400), 200, c.last));
        EXPECT_NEAR(texture[c.at], c.want, 1e-3) << c.ripple << " " << c.last;
    }
}

/// The cubic bridge over a short run on smooth material, worked out directly: each end takes the slope of the
/// parabola through the three samples that end there, either the outer three or those that reach one sample
/// into the run, whichever leaves a positive run more gently; beside another sample on a rail it takes the
/// one into the run, 1.22 times as steep.
Samples SmoothBridge(Samples w, int first, int last) {
    const auto at = [&](int i) { return double{w[i]}; };
    const auto back = [&](int i) { return (at(i - 2) - 4 * at(i - 1) + 3 * at(i)) / 2; };
    const auto ahead = [&](int i) { return (-3 * at(i) + 4 * at(i + 1) - at(i + 2)) / 2; };
    const int after = last + 1;
    const double steps = last - first + 2;
    double m0 = steps * std::max(back(first), back(first - 1));
    double m1 = steps * std::min(ahead(after - 1), ahead(after));
    if (std::max(at(after + 1), at(after + 2)) >= 1) m1 = 1.22 * steps * ahead(after - 1);
    if (std::max(at(first - 3), at(first - 2)) == 1) m0 = 1.22 * steps * back(first);
    const double p0 = at(first - 1), p1 = at(after);
    for (int step = 0; step <= after - first + 1; ++step) {
        const double t = step / steps;
        const double h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t;
        const double h01 = -2 * t * t * t + 3 * t * t, h11 = t * t * t - t * t;
        w[first - 1 + step] = static_cast<float>(h00 * p0 + h10 * m0 + h01 * p1 + h11 * m1);
    }
    return w;
}

TEST(PolynomialInterpolator, BridgesASmoothRunMoreSteeplyBesideAnotherOnTheRail) {
    // An arch that the rail at 1 clips over 200 .. 204.
    Samples arch(400);
    for (int n = 0; n < 400; ++n)
        arch[n] = std::min(1.0f, static_cast<float>(1.05 - 0.01 * (n - 202) * (n - 202)));
    const struct {
        const char* what;
        int railAt;
    } cases[] = {
        {"alone", 0}, {"clipped two after", 206}, {"clipped three after", 207}, {"clipped two before", 198}};
    for (const auto& c : cases) {
        Samples window = arch;
        if (c.railAt) window[c.railAt] = 1;
        EXPECT_LT(MaxDifference(Interpolated(window, window, 200, 204), SmoothBridge(window, 200, 204)), 1e-6)
            << c.what;
    }
}

TEST(SpectralInterpolator, CarriesASteadyToneAcrossAGap) {
    // The glide takes the centre of its first frame for the first sample: whole periods away for this tone.
    const Samples tone = Sine(400, 1, 4, 0.5);
    Samples window = tone;
    std::fill_n(window.begin() + 200, 41, 0.0f);
    noclip::SpectralInterpolator(32).Interpolate(window.data(), 200, 240);
    EXPECT_GT(Correlation(Slice(tone, 200, 41), Slice(window, 200, 41)), 0.9);
}

/// The spectral bridge over window[first .. last] and its margins, step by step the long way: direct
/// transforms, and the centre sample of each gliding spectrum taken from its whole inverse.
std::vector<double> SpectralBridge(const Samples& x, int first, int last, int size) {
    constexpr double kPi = 3.1415926535, kTwoPi = 6.283185307;
    const int quarter = size / 4, half = size / 2, gap = last - first, steps = gap + 1 + 3 * size / 2;
    const int start = first - 3 * size / 4, end = last + 3 * size / 4;
    struct Polar {
        std::vector<double> magnitude, phase;
    };
    const auto analyse = [&](int from) {
        std::vector<double> frame(size);
        for (int n = 0; n < size; ++n)
            frame[n] = x[from + n] * (std::cos((2 * n + 2) * kPi / (size + 1) + kPi) + 1) / 2;
        const auto bins = DirectDft(std::span<const double>(frame));
        Polar polar{std::vector<double>(half + 1), std::vector<double>(half + 1)};
        for (int k = 1; k <= half; ++k) {
            polar.magnitude[k] = std::abs(bins[k]) / size;
            polar.phase[k] = std::arg(bins[k]);
        }
        return polar;
    };
    const Polar a = analyse(start - 1), b = analyse(start), c = analyse(last + quarter),
                d = analyse(last + quarter + 1);
    std::vector<double> before(half + 1, kPi), after(half + 1, kPi);
    for (int k = 1; k < half; ++k) {
        before[k] = b.phase[k] - a.phase[k];
        after[k] = d.phase[k] - c.phase[k];
        if (after[k] > before[k] + kPi) after[k] -= kTwoPi;
        if (after[k] < before[k] - kPi) after[k] += kTwoPi;
    }
    const auto centre = [&](const Polar& polar) {
        std::vector<Complex> bins(size);
        for (int k = 1; k <= half; ++k) {
            // A magnitude may glide below zero, which std::polar does not take.
            bins[k] = polar.magnitude[k] * Complex(std::cos(polar.phase[k]), std::sin(polar.phase[k]));
            if (k < half) bins[size - k] = std::conj(bins[k]);
        }
        bins[0] = bins[1] = 0;
        return size * DirectInverseDft(bins)[half].real();
    };
    Polar glide = b;
    glide.magnitude[half] = a.magnitude[half];
    glide.phase[half] = a.phase[half];
    const Polar startGlide = glide;
    const auto advance = [&](double u) {
        for (int k = 1; k <= half; ++k) {
            glide.magnitude[k] += (d.magnitude[k] - a.magnitude[k]) / (steps + 1);
            glide.phase[k] += (1 - u) * before[k] + u * after[k];
        }
    };
    const double startOffset = centre(b);
    for (int j = 1; j <= steps; ++j) advance(j / (steps + 1.0));
    const double endOffset = centre(glide);
    glide = startGlide;

    const auto lowPassed = [&](int p) {
        double sum = x[p];
        for (int i = 1; i < quarter; ++i) {
            const double angle = kPi * i / quarter;
            sum += (x[p - i] + x[p + i]) * std::sin(angle) / angle * 0.5 * (std::cos(angle) + 1);
        }
        return sum / quarter;
    };
    const auto rise = [&](int p) { return lowPassed(p + 1) - lowPassed(p - 1); };
    const auto hermite = [](double t, double y0, double y1, double m0, double m1) {
        return y0 + m0 * t + (3 * (y1 - y0) - 2 * m0 - m1) * t * t + (2 * (y0 - y1) + m0 + m1) * t * t * t;
    };
    const int q1 = first - quarter - 1, q2 = last + quarter + 1;
    const double across = 0.75 * (gap + half + 3);
    std::vector<double> out(steps);
    for (int j = 0; j < steps; ++j) {
        double trend, weight = 1;
        if (j < half) {
            weight = j / (half - 1.0);
            trend =
                hermite(weight, x[start], lowPassed(q1), quarter * rise(start), 3 * size / 8.0 * rise(q1));
        } else if (j <= size + gap) {
            trend = hermite((j + 1 - half) / (gap + half + 2.0), lowPassed(q1), lowPassed(q2),
                            across * rise(q1), across * rise(q2));
        } else {
            const double t = (j - 1 - size - gap) / (half - 1.0);
            weight = 1 - t;
            trend = hermite(t, lowPassed(q2), x[end], 3 * size / 8.0 * rise(q2), quarter * rise(end));
        }
        const double u = j / (steps - 1.0);
        const double model = centre(glide) - (1 - u) * startOffset - u * endOffset + trend;
        out[j] = (1 - weight) * x[start + j] + weight * model;
        advance(u);
    }
    return out;
}

TEST(SpectralInterpolator, FollowsTheBridgeStepByStep) {
    // Two tones and two slopes either side of the run, so that the phase steps differ by more than half a
    // turn in some bins, and the trend has slopes at every anchor.
    constexpr int kFirst = 24, kLast = 30;
    for (const int size : {4, 8, 16}) {
        Samples window(kLast + 5 * size / 4 + 2, 0.9f);
        for (int n = 0; n < kFirst; ++n) window[n] = static_cast<float>(0.4 * std::cos(0.9 * n) + 0.02 * n);
        for (int n = kLast + 1; n < std::ssize(window); ++n)
            window[n] = static_cast<float>(0.3 * std::cos(2.3 * n + 1) - 0.03 * n + 1.2);
        const std::vector<double> want = SpectralBridge(window, kFirst, kLast, size);
        noclip::SpectralInterpolator(size).Interpolate(window.data(), kFirst, kLast);
        const int start = kFirst - 3 * size / 4;
        for (std::size_t j = 0; j < want.size(); ++j)
            EXPECT_NEAR(window[start + j], want[j], 1e-5) << size << ' ' << j;
    }
}

}  // namespace
}  // namespace dsp::test
