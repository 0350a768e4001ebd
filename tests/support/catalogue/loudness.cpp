/*
 * Wraps two loudness meters in hosts that the tests can feed block by block, and drives a
 * second-order filter without a host. Each host keeps the format it was built with, and its
 * constructor goes through Reset, so a new host and a reset one are initialised by the same calls.
 * Process feeds the meters and Read flattens their results into a list of readings.
 */
#include <support/catalogue.h>
#include <zerizizerid/loudness/itu1770.h>
#include <zerizizerid/loudness/second_order_iir_filter.h>
#include <zerizizerid/loudness/true_peak.h>

namespace dsp::test {
namespace {

class LoudnessHost {
public:
    explicit LoudnessHost(const Format& format) : format_(format) { Reset(); }

    void Reset() {
        std::vector labels = {Itu1770::kLeft,         Itu1770::kRight,
                              Itu1770::kCenter,       Itu1770::kLowFrequencyEffects,
                              Itu1770::kLeftSurround, Itu1770::kRightSurround};
        // Cuts the list to the format's channels, so stereo keeps left and right and six channels
        // keep all the labels in this order.
        labels.resize(format_.channels);
        meter_.Init(format_.maxFrames, format_.sampleRate, labels);
    }

    // The cast changes constness alone, so the meter reads the block's own channel pointers.
    void Process(Block& block) { meter_.Process(const_cast<const float**>(block.in), block.frames); }
    Readings Read() const { return {meter_.GetLKFS()}; }

private:
    Format format_;
    Itu1770 meter_;
};

class TruePeakHost {
public:
    explicit TruePeakHost(const Format& format) : format_(format), meters_(format.channels) { Reset(); }

    void Reset() {
        for (TruePeak& meter : meters_) meter.Init(format_.maxFrames, format_.sampleRate);
    }

    void Process(Block& block) {
        for (int c = 0; c < block.channels; ++c) meters_[c].Process(block.in[c], block.frames);
    }

    Readings Read() const {
        Readings readings;
        for (const TruePeak& meter : meters_) {
            float peakDb = 0;
            long long position = 0;
            meter.GetPeakValue(peakDb, position);
            // Adds two readings for each channel, in channel order: stereo gives peak, position,
            // peak, position.
            readings.insert(readings.end(), {peakDb, static_cast<double>(position)});
        }
        return readings;
    }

private:
    Format format_;
    std::vector<TruePeak> meters_;
};

const Catalogued kItu1770 = Entry<LoudnessHost>{
    .name = "loudness/Itu1770",
    .kind = Kind::kAnalyzer,
    .read = &LoudnessHost::Read,
    .checks = {.tolerance = 1e-5, .frames = 32768},
    .waived = {{Promise::kNoAllocation, "the gate needs a list that grows with the programme"}},
};

const Catalogued kTruePeak = Entry<TruePeakHost>{
    .name = "loudness/TruePeak",
    .kind = Kind::kAnalyzer,
    .read = &TruePeakHost::Read,
};

// Only channel 0 is processed, so the entry limits itself to one channel; a second one would be
// left unwritten.
const Catalogued kSecondOrderIIRFilter = Entry<SecondOrderIIRFilter>{
    .name = "loudness/SecondOrderIIRFilter",
    .prepare =
        [](SecondOrderIIRFilter& filter, const Format&) {
            filter.SetCoefficients({-1.2, 0.5, 0.1, 0.1, 0.1});
        },
    .process = [](SecondOrderIIRFilter& filter, Block& b) { filter.Process(b.in[0], b.out[0], b.frames); },
    .limits = {.channels = {1}},
};

}  // namespace
}  // namespace dsp::test
