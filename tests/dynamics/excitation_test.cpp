/*
 * Runs Excitation over whole signals and checks its four outputs, partly by their visible effect
 * on clicks, sweeps and silence, partly against a direct model of its linear prediction. Detect
 * starts a stream, sets the mode and feeds the signal in random blocks; the tests then compare the
 * collected outputs. For the model, SoundFit derives a filter from the autocorrelation of each
 * hop, and the test applies it to the frames before and after the one examined.
 */
#include <zerizizerid/dynamics/excitation.h>

#include <dynamics/limiter_twins.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace dsp::test {
namespace {

// past and future are the prediction errors made from the earlier and from the later frames,
// excitation combines the two, and delayed is the input shifted by the latency.
struct Outputs {
    Signal excitation, past, future, delayed;
};

/// Walks through whole signals by means of the offsets, in blocks of up to three times the maximum.
Outputs Detect(Signal input, float sampleRate, float windowTime, unsigned order, float hopTime) {
    Excitation detector;
    detector.StartNewStream(static_cast<unsigned>(input.Channels()), sampleRate, 700);
    detector.SetMode(windowTime, order, hopTime);
    EXPECT_EQ(detector.GetLatency(), Excitation::GetLatencySafe(sampleRate, windowTime, order));
    // The copies merely give the outputs the right shape; Process writes over them.
    Outputs out{input, input, input, input};
    BlockSizes::RandomUpTo(2100).ForEach(input.Frames(), [&](std::size_t first, int frames) {
        const auto offset = static_cast<unsigned>(first);
        // The pointers stay at the start of the signals while the offsets move on, so a block that
        // ignored its offset would land on the wrong frames.
        detector.Process(input.Pointers(), static_cast<unsigned>(frames), out.excitation.Pointers(),
                         out.past.Pointers(), out.future.Pointers(), out.delayed.Pointers(), offset, offset,
                         offset);
    });
    return out;
}

TEST(Excitation, SinglesOutAClickOnATone) {
    const Samples tone = Mixed(Sine(12000, 440, 44100, 0.5), Noise(12000, 1e-3));
    const Signal input{Mixed(tone, Impulse(12000, 6000, 0.3)), Silence(12000)};
    const Outputs out = Detect(input, 44100, 0.05f, 15, 0.02f);
    // The latency is the window, 0.05 s * 44100 = 2205 frames, so the click is due that much
    // later. The range checked below, frames 4500 to 6499, thus holds the tone alone.
    EXPECT_EQ(PeakPosition(out.excitation[0]), 6000u + 2205);
    EXPECT_NEAR(Peak(out.excitation[0]), 0.3, 0.02);
    EXPECT_LT(Peak(Slice(out.excitation[0], 4500, 2000)), 0.01);
    EXPECT_EQ(Peak(out.excitation[1]), 0);
    EXPECT_EQ(out.delayed[0], Delayed(input[0], 2205));
}

/// Noise through a twelfth-order Butterworth low-pass at 0.35 of the rate: so steep that fits of order 15
/// take coefficients on either side of 10.
Samples SteepNoise(std::size_t frames) {
    constexpr int kSections = 6;
    const double w = 2 * std::numbers::pi * 0.35;
    Samples out = Noise(frames, 1, 5);
    for (int k = 1; k <= kSections; ++k) {
        // Six second-order sections in series share one cutoff and differ in their Q, which rises
        // from about 0.50 for the first to 3.83 for the last.
        const double q = 1 / (2 * std::cos((2 * k - 1) * std::numbers::pi / (4 * kSections)));
        const double alpha = std::sin(w) / (2 * q);
        const double c = std::cos(w);
        out = DirectIir(out, {(1 - c) / 2, 1 - c, (1 - c) / 2}, {1 + alpha, -2 * c, 1 - alpha});
    }
    return out;
}

double LargestMagnitude(std::span<const float> values) {
    double largest = 0;
    for (const float value : values) largest = std::max<double>(largest, std::abs(value));
    return largest;
}

/// The prediction filter c0 = -1, c1..: a fit with a coefficient beyond 10 is unsound, and is tried again
/// at a lower order; below order 4 there is no filter at all.
std::vector<float> SoundFit(const std::vector<float>& lags, int order) {
    // Starts as zeros, so a lower-order fit leaves its upper coefficients at 0, and with no sound
    // fit even c0 is 0 and both errors vanish.
    std::vector<float> filter(order + 1);
    int fitOrder = order;
    do {
        std::vector<float> fit(std::max(fitOrder, 2) + 1);
        LpcCoeffs::RunLevinsonRecursion(static_cast<unsigned>(fit.size() - 1), lags.data(), fit.data());
        // With -1 in front, the sum over the frames gives the prediction minus the actual sample.
        fit[0] = -1;
        if (LargestMagnitude(fit) <= 10) {
            std::ranges::copy(fit, filter.begin());
            return filter;
        }
        // From 15 the orders tried are 13, 11, 9, 7, 6, 5 and 4. Order 2 gets its one try because
        // the limit of 4 is tested after the fit.
        fitOrder -= fitOrder / 8 + 1;
    } while (fitOrder >= 4);
    return filter;
}

TEST(Excitation, RunsTheFitOfEachHopInBothDirections) {
    constexpr int kWindow = 65, kHop = 30;
    constexpr double kNone = std::numeric_limits<double>::infinity();
    const struct {
        Samples input;
        int order;
        double tolerance, keptAbove, refusedUpTo;
    } cases[] = {{Mixed(Vowel(1500, 100, 4000), Noise(1500, 0.1)), 2, 1e-5, 0, kNone},
                 {SteepNoise(1500), 15, 3e-3, 9.8, 10.2}};
    for (const auto& [input, order, tolerance, keptAbove, refusedUpTo] : cases) {
        const Outputs out = Detect({input}, 1000, 0.065f, static_cast<unsigned>(order), 0.03f);
        std::vector<float> c;
        double largestKept = 0, smallestRefused = kNone;
        for (int n = 0; n < 1500; ++n) {
            if (n % kHop == 0) {
                // The window covers frames n - 97 to n - 33, centred on n - 65, the frame that
                // output n describes at the start of the hop. The filter then holds for 30 frames.
                const int start = n - kWindow - kWindow / 2;
                const auto windowed = [&](int i) {
                    // A Hann window at twice the usual height; the common factor scales the lags
                    // alike and cancels out in the fit.
                    return At(input, start + i) * (1 - std::cos(std::numbers::pi * (2 * i + 1) / kWindow));
                };
                std::vector<float> r;
                for (int lag = 0; lag <= order; ++lag) {
                    double sum = 0;
                    for (int i = lag; i < kWindow; ++i) sum += windowed(i) * windowed(i - lag);
                    r.push_back(static_cast<float>(sum));
                }
                c = SoundFit(r, order);
                std::vector<float> firstFit(order + 1);
                // Fits at full order once more to learn how close the guard came, as SoundFit
                // hides which order it settled on.
                LpcCoeffs::RunLevinsonRecursion(static_cast<unsigned>(order), r.data(), firstFit.data());
                const double largest = LargestMagnitude(firstFit);
                if (largest <= 10)
                    largestKept = std::max(largestKept, largest);
                else
                    smallestRefused = std::min(smallestRefused, largest);
            }
            const int t = n - kWindow;
            double past = 0, future = 0;
            for (int j = 0; j <= order; ++j) {
                past += c[j] * At(input, t - j);
                future += c[j] * At(input, t + j);
            }
            ASSERT_NEAR(out.past[0][n], past, tolerance) << n;
            ASSERT_NEAR(out.future[0][n], future, tolerance) << n;
            // Large only where both errors are: 0.3 and 0.3 give 0.3, but 0.3 and 0.001 give about
            // 0.002. So a click counts on its own frame and hardly on its neighbours. The 1e-9
            // avoids 0 / 0 where the filter is zero.
            ASSERT_NEAR(out.excitation[0][n],
                        2 * std::abs(past * future) / (std::abs(past) + std::abs(future) + 1e-9),
                        2 * tolerance);
        }
        // The guard lies between the fits that the steep noise keeps and those it tries again.
        EXPECT_GT(largestKept, keptAbove) << order;
        EXPECT_LE(smallestRefused, refusedUpTo) << order;
    }
}

TEST(Excitation, StaysBoundedWhereTheFitIsIllConditioned) {
    const Outputs out = Detect({LogSweep(60000, 20, 3000, 44100, 0.9)}, 44100, 0.05f, 15, 0.002f);
    EXPECT_LT(Peak(Slice(out.excitation[0], 5000)), 0.9);
    // Even a window of no length needs a latency of at least the order, because the future error
    // reads that many frames ahead.
    EXPECT_EQ(Excitation::GetLatencySafe(44100, 0, 3), 8u);
    EXPECT_EQ(Excitation::GetLatencySafe(44100, 0, 12), 12u);
}

TEST(Excitation, TakesAnOrderBeyondItsRangeAsTheNearestEnd) {
    const Signal input{Mixed(Sine(8000, 440, 44100, 0.5), Noise(8000, 0.05))};
    const struct {
        unsigned order, usableOrder;
    } cases[] = {{0, 2}, {1, 2}, {std::numeric_limits<unsigned>::max(), 1024}};
    // Compares two complete runs for exact equality, so an order outside the range has to act just
    // like the end it is taken for.
    for (const auto& c : cases)
        EXPECT_EQ(Detect(input, 44100, 0.05f, c.order, 0.02f).excitation,
                  Detect(input, 44100, 0.05f, c.usableOrder, 0.02f).excitation)
            << c.order;
}

}  // namespace
}  // namespace dsp::test
