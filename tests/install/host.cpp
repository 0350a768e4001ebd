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
        FreeWhatTheLibraryAllocated();
        KIV_CHECK(CatchesTheLibrarysException());
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::cerr << "failed: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
}
