/*
 * Multiplies constant signals by each window in place and compares them with the window's closed
 * formula. The table pairs a kernel with its shape, a function of the position t from 0 to 1 and
 * of the span in samples. Harmonic and Kaiser supply the parts those formulas share.
 */
#include <gtest/gtest.h>
#include <kivaccelerate/window.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace kivaccelerate::utility {
namespace {

double Harmonic(int number, double t) {
    return std::cos(2 * std::numbers::pi * number * t);
}

double Kaiser(double t, double span) {
    // The 0.006 must match the argument given to WindowKaiser below. At 1024 samples the span is
    // 1023 and beta 3.069; dividing by the Bessel value at beta makes the middle of the window 1.
    const double beta = 0.006 * span / 2;
    return std::cyl_bessel_i(0.0, beta * std::sqrt(1 - std::pow(2 * t - 1, 2))) /
           std::cyl_bessel_i(0.0, beta);
}

TEST(Window, MultipliesByTheClosedForm) {
    // Blackman's coefficients follow from its argument of -0.16: (1 - 0.16) / 2 = 0.42 and 0.16 /
    // 2 = 0.08.
    const struct {
        void (*apply)(std::size_t, float*);
        double (*shape)(double t, double span);
    } windows[] = {{WindowBartlett, [](double t, double) { return 1 - std::abs(2 * t - 1); }},
                   {WindowHann, [](double t, double) { return 0.5 - 0.5 * Harmonic(1, t); }},
                   {WindowHamming, [](double t, double) { return 0.54 - 0.46 * Harmonic(1, t); }},
                   {[](std::size_t count, float* io) { WindowBlackman(count, io, -0.16f); },
                    [](double t, double) { return 0.42 - 0.5 * Harmonic(1, t) + 0.08 * Harmonic(2, t); }},
                   {[](std::size_t count, float* io) { WindowKaiser(count, io, 0.006f); }, Kaiser}};
    for (const auto& window : windows) {
        for (const int count : {0, 1, 2, 9, 1024, 16384}) {
            // Starting from 2 rather than 1 tells multiplying apart from overwriting with the
            // window.
            std::vector<float> values(count, 2);
            window.apply(values.size(), values.data());
            const double span = count - 1;
            // A single sample has a span of 0, where i / span would be 0 / 0, so it is taken as
            // the middle of the window. With no samples the loop does not run.
            for (int i = 0; i < count; ++i)
                ASSERT_NEAR(values[i], 2 * window.shape(count > 1 ? i / span : 0.5, span), 1e-6)
                    << i << " of " << count;
        }
    }
}

}  // namespace
}  // namespace kivaccelerate::utility
