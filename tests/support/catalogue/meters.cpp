/*
 * Describes a spectrum meter in two set-ups and a statistics analyzer for the tests. SpectrumMeter
 * builds both spectrum entries with the same parameters, so they differ only in name and in the
 * type and averaging they start with. StatsHost runs a separate analyzer for each channel and
 * joins their results into one list.
 */
#include <support/catalogue.h>
#include <zerizizerid/meters/spectrum_meter.h>
#include <zerizizerid/meters/stats.h>

namespace dsp::test {
namespace {

using namespace spectrummeter;

// Turns a setter that takes an enumeration into a whole-number parameter from 0 to the value of
// last. Each value becomes an int and then the enumerator with that number, so last has to be the
// highest enumerator, and the ones below it have to be numbered from 0 without gaps.
template <class Choice>
Parameter<SpectrumMeterDSP> Setting(std::string name, Choice last, void (SpectrumMeterDSP::*set)(Choice)) {
    return {std::move(name), 0, static_cast<double>(last),
            [set](SpectrumMeterDSP& meter, double value) { (meter.*set)(Choice{AsWhole<int>(value)}); },
            Scale::kWhole};
}

Entry<SpectrumMeterDSP> SpectrumMeter(std::string name, SpectrumType type, AverageWindowSize average) {
    return {
        .name = std::move(name),
        .kind = Kind::kAnalyzer,
        .make =
            [=](const Format& f) {
                auto meter = std::make_unique<SpectrumMeterDSP>(f.FloatRate(), f.channels);
                meter->SetSpectrumType(type);
                meter->SetAverageWindow(average);
                return meter;
            },
        .process = [](SpectrumMeterDSP& meter, Block& b) { meter.Process(b.in, b.frames, 0); },
        // Reset() keeps the frames' timing; it is the settings that restart the meter.
        .reset = [](SpectrumMeterDSP& meter) { meter.SetFFTSize(meter.GetFFTSize()); },
        .read =
            [](SpectrumMeterDSP& meter) {
                // Room for 8192 / 2 + 1 values, the bins of a real transform at k8192, which is
                // the top of the size parameter.
                std::vector<float> values(4097);
                unsigned count = 0;
                SpectrumType shown{};
                meter.GetBands(values.data(), count, shown, true);
                // GetBands sets count, and only that many values are returned. It must not exceed
                // the size of the vector, or the range would run past its end.
                return Readings(values.begin(), values.begin() + count);
            },
        .parameters = {Setting("type", SpectrumType::kCritical, &SpectrumMeterDSP::SetSpectrumType),
                       Setting("average", AverageWindowSize::kUnbounded, &SpectrumMeterDSP::SetAverageWindow),
                       Setting("size", FFTSize::k8192, &SpectrumMeterDSP::SetFFTSize),
                       Setting("overlap", FFTOverlap::k50Percent, &SpectrumMeterDSP::SetFFTOverlap),
                       Setting("window", FFTWindow::kRectangular, &SpectrumMeterDSP::SetFFTWindow)},
        .checks = {.tolerance = 1e-7, .frames = 20000},
    };
}

const Catalogued kLinear =
    SpectrumMeter("meters/SpectrumMeterDSP/linear", SpectrumType::kLinear, AverageWindowSize::k1Second);
const Catalogued kThirdOctave = SpectrumMeter("meters/SpectrumMeterDSP/thirdOctave",
                                              SpectrumType::kThirdOctave, AverageWindowSize::kNone);

// The constructor sets the sample rate and block size before the first Initialize. Reset repeats
// Initialize alone, so it relies on the analyzers keeping those two settings.
class StatsHost {
public:
    explicit StatsHost(const Format& format) : analyzers_(format.channels) {
        for (Stats& stats : analyzers_) {
            stats.SetSampleRate(format.sampleRate);
            stats.SetMaxBlockSize(format.maxFrames);
        }
        Reset();
    }

    void Reset() {
        for (Stats& stats : analyzers_) stats.Initialize();
    }

    void Process(Block& block) {
        for (int c = 0; c < block.channels; ++c) analyzers_[c].Process(block.in[c], block.frames);
    }

    Readings Read() {
        Readings readings;
        for (Stats& stats : analyzers_) {
            StatData d;
            stats.GetData(&d);
            // Seven readings for each channel, in channel order: stereo gives 14, with the second
            // channel's peakDb at index 7. A change to this order changes what each index means.
            readings.insert(readings.end(), {d.peakDb, d.truePeakDb, d.dcOffsetPercent, d.totalRmsDb,
                                             d.averageRmsDb, d.histogramLevelDb, d.weightedHistogramLevelDb});
        }
        return readings;
    }

private:
    std::vector<Stats> analyzers_;
};

const Catalogued kStats = Entry<StatsHost>{
    .name = "meters/Stats",
    .kind = Kind::kAnalyzer,
    .read = &StatsHost::Read,
    .waived = {{Promise::kAnySplit, "the RMS window is evaluated afresh at the start of every block"}},
};

}  // namespace
}  // namespace dsp::test
