/*
 * Runs the filter design over ordinary and degenerate bands and registers that as a suite; no
 * audio is processed and no tap values are compared.
 */
#include <kivunittesting/registry.h>
#include <zerizizerid/fft/fft_filt.h>

#include <memory>

namespace dsp {

class FFTFiltTests {
public:
    /// Passes when every design completes, the degenerate ones included.
    void FilterTest() {
        // One filter serves all the cases, so each Initialize() also has to replace an earlier
        // design, going from 39 taps to 1 and back.
        FFTFilt filter;
        filter.SetFilterOrder(40);
        for (const double cutoff : {0.4, 0.02, 0.49, 0.0, 0.5}) {
            filter.SetLowPassCutoff(cutoff);
            filter.Initialize();
        }
        const struct {
            double low, high;
            bool invert;
        } bands[] = {
            {0.2, 0.7, false}, {0.7, 0.8, false}, {0.4, 0.3, false}, {0.2, 0.3, true}, {0.0, 1.0, true}};
        // After clamping, 0.7 to 0.8 is an empty band at 0.5, and the inverted 0.0 to 1.0 is the
        // full range, which takes the single-tap path.
        for (const auto& band : bands) {
            filter.SetBandPassCutoffs(band.low, band.high, band.invert);
            filter.Initialize();
        }
    }
};

namespace {

constexpr const char* kSuiteName = "zerizizerid.FFTFiltTests";

kivunittesting::Test* CreateSuite() {
    auto suite = std::make_unique<kivunittesting::TestSuite>(kSuiteName);
    suite->AddCase("FilterTest", &FFTFiltTests::FilterTest);
    // Ownership passes to the caller.
    return suite.release();
}

const kivunittesting::SuiteRegistration kRegistration{kSuiteName, CreateSuite};

}  // namespace
}  // namespace dsp
