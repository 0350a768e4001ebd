// Uses the library as a host does: through its public headers and exported symbols alone. Each check
// crosses the boundary in a different way.

#include <kivaccelerate/fft.h>
#include <kivaccelerate/fir_state.h>
#include <kivaccelerate/utility.h>
#include <kivcore/localizer.h>
#include <kivcore/ref_counted.h>
#include <kivunittesting/check.h>
#include <kivunittesting/registry.h>
#include <zerizizerid/zerizizerid.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void DeriveFromAProcessor() {
    struct HostProcessor : dsp::AudioProcessor {};
    const auto processor = kivcore::utility::MakeCounted<HostProcessor>();
    processor->SetMode(2, 48000, 64);
    processor->ChangeBufferSize(128);
    KIV_CHECK(processor->GetMaxBlockSize() == 128);
}

void CallTemplatesAndKernels() {
    const kivaccelerate::transform::RealFFT<float> prototype(6);
    auto fft = prototype;
    std::vector<float> values(fft.Size() + 2, 1);
    fft.Forward(values.data(), values.data());
    KIV_CHECK(kivaccelerate::utility::Max(values.size(), values.data()) == 64);
}

// The holders share a template whose members the library compiles for each transform.
void PlanTransformsThroughTheHolders() {
    dsp::IppFFT32R fft;
    fft.Init(64);
    dsp::IppFFT32R copy(fft);
    KIV_CHECK(copy.GetSize() == 64 && fft.GetSize() == 0);
    std::vector<float> values(66, 1);
    KIV_CHECK(copy.FFT(values.data(), 1) == 0 && values[0] == 64);
    dsp::IppFFT complex(8);
    complex.DeInit();
    KIV_CHECK(complex.GetSize() == 0);
}

void FreeWhatTheLibraryAllocated() {
    kivaccelerate::FIRState_Float filter;
    filter = kivaccelerate::FIRState_Float(std::vector<float>{2, 1});
    KIV_CHECK(filter.Process(3) == 6);
    KIV_CHECK(kivcore::config::Localizer::Get()->GetLocalizedString("$$$/Unit=LU") == u"LU");
    KIV_CHECK(!kivunittesting::TestRegistry::GetSuiteNames().empty());
}

bool CatchesTheLibrarysException() {
    try {
        const kivaccelerate::FFTState_Float tooLong(kivaccelerate::kMaxFFTOrder + 1);
        return false;
    } catch (const std::length_error&) {
        return true;
    }
}

}  // namespace

int main() {
    try {
        DeriveFromAProcessor();
        CallTemplatesAndKernels();
        PlanTransformsThroughTheHolders();
        FreeWhatTheLibraryAllocated();
        KIV_CHECK(CatchesTheLibrarysException());
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::cerr << "failed: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
}
