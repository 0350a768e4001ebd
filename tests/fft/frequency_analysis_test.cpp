#include <zerizizerid/fft/frequency_analysis.h>

#include <support/measures.h>
#include <support/signals.h>

#include <gtest/gtest.h>

#include <cmath>

namespace dsp {
namespace {

using namespace test;
using Worker = FrequencyAnalysisWorker;

constexpr int kSize = 4096;
constexpr int kRate = 48000;
constexpr double kBinHz = static_cast<double>(kRate) / kSize;

Samples Levels(Worker& worker, const Samples& block) {
    Samples levels(worker.GetAnalysisDataSetSize());
    worker.Analyze(block.data(), levels.data());
    return levels;
}

TEST(FrequencyAnalysis, AFullScaleSineReadsZeroDecibels) {
    for (int type = 0; type < 10; ++type) {
        Worker worker(kSize, static_cast<Worker::FFTWindowType>(type), kRate);
        const double want = type == 6 ? -0.12 : type == 7 ? -0.17 : 0;
        EXPECT_NEAR(Levels(worker, Sine(kSize, 300, kSize))[300], want, 0.02) << type;
    }
    int flags = 0;
    double correction = 0;
    Worker::GetFlagsAndOffsetFromWindowType(Worker::kHann, flags, correction);
    EXPECT_EQ(flags, 0x2101);
}

TEST(FrequencyAnalysis, NothingReadsAsTheFloor) {
    Worker worker(kSize, Worker::kHann, kRate);
    const Samples floor = Constant(kSize / 2, -300);
    EXPECT_EQ(Levels(worker, Silence(kSize)), floor);
    EXPECT_EQ(worker.FindOverallFrequency(Silence(kSize).data()), 0);

    Samples levels(kSize / 2);
    worker.AnalyzeMultipleChunks_GetFinalData(std::vector<double>(kSize / 2).data(), 0, levels.data());
    EXPECT_EQ(levels, floor);
    EXPECT_EQ(Worker(4, Worker::kHann, kRate).FindOverallFrequency(Noise(4).data()), 0);
}

TEST(FrequencyAnalysis, ChunksAverageInPowerAndSpectraInAmplitude) {
    Worker worker(kSize, Worker::kHann, kRate);
    const Samples loud = Noise(kSize), quiet = Scaled(loud, 0.5);
    Signal spectra{Levels(worker, loud), Levels(worker, quiet)};
    const auto loudTimes = [&](double gain) { return Mixed(spectra[0], Constant(kSize / 2, ToDb(gain))); };

    std::vector<double> power(kSize / 2);
    for (const Samples* block : {&loud, &quiet})
        worker.AnalyzeMultipleChunks_AddNextDataSet(block->data(), power.data());
    Samples average(kSize / 2);
    worker.AnalyzeMultipleChunks_GetFinalData(power.data(), 2, average.data());
    EXPECT_LT(MaxDifference(average, loudTimes(std::sqrt(0.625))), 1e-4);

    worker.ComputeAnalysisAverage(spectra.Pointers(), 2, average.data());
    worker.ComputeAnalysisAverage(nullptr, 0, average.data());
    EXPECT_LT(MaxDifference(average, loudTimes(0.75)), 1e-4);
}

TEST(FrequencyAnalysis, FindsTheFundamentalUnderAStrongerHarmonic) {
    for (const auto& [window, bins] : {std::pair{Worker::kHann, 0.02}, {Worker::kBlackmanHarris, 0.2}}) {
        Worker worker(kSize, window, kRate);
        for (const double hz : {200.0, 441.0, 3333.3, 10000.0})
            EXPECT_NEAR(worker.FindOverallFrequency(Sine(kSize, hz, kRate).data()), hz, bins * kBinHz);
        for (const std::size_t strongest : {2, 3, 4, 5, 6, 8}) {
            std::vector<double> amplitudes(strongest, 0.3);
            amplitudes.back() = 1;
            for (const double hz : {200.0, 617.0, 1000.0})
                EXPECT_NEAR(worker.FindOverallFrequency(HarmonicTone(kSize, hz, kRate, amplitudes).data()),
                            hz, bins * kBinHz)
                    << "harmonic " << strongest;
        }
    }
}

// The lowest partials it weighs start at the fourth bin: a tone there under a stronger octave is still named.
TEST(FrequencyAnalysis, NamesALowToneFromItsFourthBin) {
    constexpr int kSmall = 1024;
    constexpr double kSmallBinHz = static_cast<double>(kRate) / kSmall;
    Worker worker(kSmall, Worker::kHann, kRate);
    for (const double bins : {3.4, 3.7, 7.3}) {
        const double hz = bins * kSmallBinHz;
        EXPECT_NEAR(worker.FindOverallFrequency(HarmonicTone(kSmall, hz, kRate, {0.3, 1}).data()), hz,
                    0.05 * kSmallBinHz)
            << bins << " bins";
    }
}

// A fundamental far weaker than its second harmonic still names the tone down to about an eighth of it;
// below that the tone is read as its octave.
TEST(FrequencyAnalysis, HearsAFaintFundamentalDownToAnEighthOfItsOctave) {
    Worker worker(kSize, Worker::kHann, kRate);
    const struct {
        double share, heardAs;
    } cases[] = {{0.25, 1}, {0.18, 1}, {0.15, 1}, {0.13, 1}, {0.1, 2}, {0.05, 2}};
    for (const auto& [share, heardAs] : cases) {
        for (const double hz : {200.0, 617.0}) {
            const Samples tone = HarmonicTone(kSize, hz, kRate, {share, 1});
            EXPECT_NEAR(worker.FindOverallFrequency(tone.data()), heardAs * hz, 0.02 * kBinHz)
                << share << " at " << hz;
        }
    }
}

}  // namespace
}  // namespace dsp
