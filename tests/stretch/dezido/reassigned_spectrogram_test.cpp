#include <zerizizerid/stretch/dezido/detail/transient/reassigned_spectrogram.h>

#include <gtest/gtest.h>
#include <support/signals.h>
#include <support/twins.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace dsp::test {
namespace {

struct Shape {
    unsigned window = 128, fft = 128, hop = 8, halfSpan = 10;
    float width = 0.19f;

    unsigned Bins() const { return fft / 2 + 1; }

    /// The position, in emitted columns, of an input sample.
    double ColumnOf(double sample) const { return (sample + 1 + (window - 1) / 2.0) / hop - 1 + halfSpan; }
};

using Columns = std::vector<Samples>;

/// Feeds `input` to the second of two channels, beside noise.
Columns Analyse(const Shape& shape, const Samples& input) {
    utility::ReassignedSpectrogram spectrogram;
    spectrogram.SetWindowWidth(shape.width);
    spectrogram.Init(2, shape.window, shape.fft, shape.hop, shape.halfSpan);

    const auto hops = static_cast<unsigned>(input.size() / shape.hop);
    Signal in{Noise(input.size(), 1, 7), input};
    Signal out(2, hops * shape.Bins());
    Columns columns;
    for (unsigned hop = 0; hop < hops; ++hop) {
        spectrogram.Process(in.Pointers(), out.Pointers(), static_cast<int>(hop * shape.hop),
                            hop * shape.Bins());
        columns.push_back(Slice(out[1], hop * shape.Bins(), shape.Bins()));
    }
    return columns;
}

double Total(const Samples& column) {
    return std::accumulate(column.begin(), column.end(), 0.0);
}

double Total(const Columns& columns) {
    double total = 0;
    for (const Samples& column : columns) total += Total(column);
    return total;
}

double PlainSpectrogramEnergy(const Shape& shape, const Samples& input) {
    std::vector<double> window(shape.window);
    for (unsigned i = 0; i < shape.window; ++i)
        window[i] = std::exp(-std::pow((i + 0.5 - shape.window / 2.0) / (shape.window * shape.width), 2));
    const double meanSquare =
        std::inner_product(window.begin(), window.end(), window.begin(), 0.0) / shape.window;

    const Samples padded = Concatenated({Silence(shape.window), input});
    double energy = 0;
    for (std::size_t start = shape.hop; start <= input.size(); start += shape.hop) {
        std::vector<double> frame(shape.fft);
        for (unsigned i = 0; i < shape.window; ++i) frame[i] = padded[start + i] * window[i];
        const auto bins = DirectDft(std::span<const double>(frame));
        for (unsigned k = 0; k < shape.Bins(); ++k) energy += std::norm(bins[k]) / meanSquare;
    }
    return energy;
}

TEST(ReassignedSpectrogram, EmitsAllTheEnergyOfThePlainTransforms) {
    // With a window much shorter than the transform, corrections reach past both ends of the spectrum.
    const Shape shapes[] = {{}, {16, 16, 1, 10}, {4, 32, 1, 3}, {45, 64, 7, 2, 0.16f}, {32, 32, 100, 0}};
    for (const Shape& shape : shapes) {
        const Samples input = Padded(Noise(600), shape.window + (2 * shape.halfSpan + 1) * shape.hop);
        const Columns columns = Analyse(shape, input);
        EXPECT_NEAR(Total(columns) / PlainSpectrogramEnergy(shape, input), 1, 1e-5) << shape.window;
        for (const Samples& column : columns) EXPECT_GE(std::ranges::min(column), 0);
    }
}

TEST(ReassignedSpectrogram, GathersAToneInTheTwoBinsAroundIt) {
    for (const Shape& shape : {Shape{}, Shape{.window = 96, .width = 0.16f}}) {
        for (const double bin : {10.25, 31.5, 50.9}) {
            const Samples column = Analyse(shape, Sine(1000, bin, shape.fft)).back();
            const auto below = static_cast<std::size_t>(bin);
            EXPECT_NEAR(column[below] / Total(column), 1 - (bin - below), 0.01) << bin;
            EXPECT_NEAR(column[below + 1] / Total(column), bin - below, 0.01) << bin;
        }
    }
}

TEST(ReassignedSpectrogram, GathersAClickInTheTwoColumnsAroundIt) {
    const Shape shape;
    for (const std::size_t position : {0, 203, 510}) {
        const Columns columns = Analyse(shape, Impulse(1000, position));
        const double want = shape.ColumnOf(static_cast<double>(position));
        const auto before = static_cast<std::size_t>(want);
        EXPECT_NEAR(Total(columns[before]) / Total(columns), 1 - (want - before), 1e-3) << position;
        EXPECT_NEAR(Total(columns[before + 1]) / Total(columns), want - before, 1e-3) << position;
    }
}

TEST(ReassignedSpectrogram, LeavesWeakBinsAndFarCorrectionsWhereTheyAre) {
    const auto columnsTouched = [](const Shape& shape, double amplitude) {
        const Columns columns = Analyse(shape, Impulse(1000, 203, amplitude));
        return std::ranges::count_if(columns,
                                     [&](const Samples& c) { return Total(c) > 1e-3 * Total(columns); });
    };
    const auto unmoved = columnsTouched({.halfSpan = 0}, 1);
    EXPECT_GT(unmoved, 8);
    EXPECT_EQ(columnsTouched({}, 1), 2);
    EXPECT_EQ(columnsTouched({}, 1e-9), unmoved);
    EXPECT_EQ(Total(Analyse({}, Impulse(1000, 203, 1e-14))), 0);

    // Of the frames centred 0.44, 0.56, 1.44, 1.56 ... hops from the click, the first three move to the
    // columns of the first two.
    EXPECT_EQ(columnsTouched({.halfSpan = 2}, 1), unmoved - 1);
}

TEST(ReassignedSpectrogram, RecoversFromSamplesThatOverflow) {
    const Samples clean = Noise(1000);
    for (const float bad : {1e19f, 3e38f, std::nanf("")}) {
        Samples damaged = clean;
        damaged[100] = bad;
        EXPECT_EQ(Analyse({}, damaged).back(), Analyse({}, clean).back());
    }
}

}  // namespace
}  // namespace dsp::test
