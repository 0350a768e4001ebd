/*
 * Fills three histograms and an averaged spectrum from one noise source, and registers the run as
 * a test case. The measurements draw from the same source in turn, so each sees a later part of
 * the sequence, and changing their order changes the numbers.
 */
#include <kivunittesting/registry.h>
#include <zerizizerid/dither/white_noise.h>
#include <zerizizerid/fft/fft_window.h>
#include <zerizizerid/fft/ipp_fft.h>

#include <cmath>
#include <memory>
#include <vector>

namespace dsp {

class DSPUtilsTests {
public:
    /// Gathers the distributions and the spectrum of the noise, to be looked at in a debugger. It compares
    /// nothing.
    void NoiseTest() {
        for (int i = 0; i < kDraws; ++i) noise_.dwWhite();
        uniform_ = Histogram(1000, 0, [&] { return noise_.fRandom(); });
        // fGaussian(1.0) stays within 3 of 0, which at 1000 bins per unit takes 6000 bins with 0
        // in the middle.
        gaussian_ = Histogram(6000, 3000, [&] { return noise_.fGaussian(1.0); });
        triangular_ = Histogram(2000, 1000, [&] {
            const double first = noise_.fRandom();
            return first - noise_.fRandom();
        });
        MeasureSpectrum();
    }

private:
    static constexpr int kDraws = 5'000'000;

    template <typename Draw>
    static std::vector<int> Histogram(int bins, int zeroBin, Draw draw) {
        constexpr double kBinsPerUnit = 1000;
        std::vector<int> counts(bins + 1);
        for (int i = 0; i < kDraws; ++i) {
            // The cast cuts towards zero, so in the signed histograms the zero bin gathers both
            // -0.0005 and 0.0005 and is twice as wide as the others.
            const int bin = static_cast<int>(kBinsPerUnit * draw()) + zeroBin;
            if (bin >= 0 && bin < bins) ++counts[bin];
        }
        return counts;
    }

    void MeasureSpectrum() {
        constexpr int kSize = 512;
        constexpr int kBlocks = 2048;
        IppFFT fft(kSize);
        std::vector<double> window(kSize), re(kSize), im(kSize);
        GetFFTWindow(window.data(), kSize, 1.0, fftwindow::kKaiser140Db | fftwindow::kWhole, 140.0);

        levels_.assign(kSize / 2, 0.0);
        for (int block = 0; block < kBlocks; ++block) {
            for (int i = 0; i < kSize; ++i) {
                const double draw = noise_.fRandom();
                // Maps [0, 1) to [-1, 1), which centres the noise on 0: a draw of 0.75 becomes
                // 0.5.
                re[i] = ((draw - 1.0) + draw) * window[i];
                // The transform leaves its result in both arrays, so the imaginary part has to be
                // cleared for each block.
                im[i] = 0.0;
            }
            fft.FFT(re.data(), im.data(), 1);
            // Bin 0, the constant part, is left out and stays 0.
            for (int k = 1; k < kSize / 2; ++k) levels_[k] += std::hypot(re[k], im[k]);
        }
        for (double& level : levels_) level /= kBlocks;
    }

    WhiteNoise noise_;
    std::vector<int> uniform_, gaussian_, triangular_;
    std::vector<double> levels_;
};

namespace {

constexpr const char* kSuiteName = "zerizizerid.DSPUtilsTests";

kivunittesting::Test* CreateSuite() {
    auto suite = std::make_unique<kivunittesting::TestSuite>(kSuiteName);
    suite->AddCase("NoiseTest", &DSPUtilsTests::NoiseTest);
    return suite.release();
}

const kivunittesting::SuiteRegistration kRegistration{kSuiteName, CreateSuite};

}  // namespace
}  // namespace dsp
