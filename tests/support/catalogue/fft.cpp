/*
 * Describes two block filters and a spectrum analyser to the test catalogue. The filters turn
 * input into output, while the analyser gathers sums over many blocks and gives its readings when
 * asked.
 */
#include <support/catalogue.h>
#include <zerizizerid/fft/fft_filt.h>
#include <zerizizerid/fft/frequency_analysis.h>
#include <zerizizerid/fft/overlap_save.h>

namespace dsp::test {
namespace {

const Catalogued kOverlapSave = Entry<OverlapSave>{
    .name = "fft/OverlapSave",
    .make =
        [](const Format& f) {
            return std::make_unique<OverlapSave>(2048, f.channels, 512, 512, OverlapSave::kHamming);
        },
    .reset = &OverlapSave::Resume,
};

const Catalogued kFFTFilt = Entry<FFTFilt>{
    .name = "fft/FFTFilt",
    .prepare =
        [](FFTFilt& filter, const Format&) {
            // The order and cutoff are set before Initialize, which is also the entry's reset
            // step.
            filter.SetFilterOrder(511);
            filter.SetLowPassCutoff(0.25);
            filter.Initialize();
        },
    .process = [](FFTFilt& filter, Block& b) { filter.Process(b.in[0], b.out[0], b.frames); },
    .reset = &FFTFilt::Initialize,
    .limits = {.channels = {1}},
    .checks = {.tolerance = 1e-7},
};

/// Averages the spectra of a stream and follows its fundamental.
class SpectrumHost {
public:
    static constexpr int kSize = 2048;

    explicit SpectrumHost(const Format& format)
        : worker_(kSize, FrequencyAnalysisWorker::kHann, format.sampleRate) {}

    void Process(Block& b) {
        // Reads a full kSize samples whatever the block's length, so the entry fixes blocks at
        // that size. The powers add up over the blocks, but the fundamental is that of the latest
        // one.
        worker_.AnalyzeMultipleChunks_AddNextDataSet(b.in[0], power_.data());
        fundamentalHz_ = worker_.FindOverallFrequency(b.in[0]);
        ++chunks_;
    }

    // Gives 1025 values: 1024 levels, worked out from the sums and the chunk count, then the
    // fundamental.
    Readings Read() {
        std::vector<float> levels(power_.size());
        worker_.AnalyzeMultipleChunks_GetFinalData(power_.data(), chunks_, levels.data());
        Readings readings(levels.begin(), levels.end());
        readings.push_back(fundamentalHz_);
        return readings;
    }

private:
    FrequencyAnalysisWorker worker_;
    std::vector<double> power_ = std::vector<double>(kSize / 2);
    double fundamentalHz_ = 0;
    int chunks_ = 0;
};

const Catalogued kFrequencyAnalysis = Entry<SpectrumHost>{
    .name = "fft/FrequencyAnalysisWorker",
    .kind = Kind::kAnalyzer,
    .read = &SpectrumHost::Read,
    .limits = {.channels = {1}, .blockFrames = SpectrumHost::kSize, .fixedBlocks = true},
};

}  // namespace
}  // namespace dsp::test
