/*
 * Sets up the crossovers for the test catalogue as effects that split a signal and mix the bands
 * back together. One host wraps the multiband splitter and works in place on the output block,
 * while the other derives from the two-band splitter and holds its high band in a buffer of its
 * own. MixBand weighs each band on its way into the output, so an error in a single band shows in
 * the sum. The catalogued constants at namespace scope are built during static initialisation,
 * from top to bottom.
 */
#include <crossover/bands.h>
#include <support/catalogue.h>
#include <zerizizerid/crossover/cross_over.h>
#include <zerizizerid/crossover/cross_over_2band.h>

#include <algorithm>

namespace dsp::test {
namespace {

using crossover::CrossOver;
using crossover::CrossOver2Band;
using crossover::CrossOverType;

// Three cutoffs part four bands, which is why the host starts with kMostBands and why the cutoff
// parameters run from index 0 to 2.
constexpr float kDefaultCutoffs[] = {120, 2000, 10000};

/// A multiband effect that only weighs its bands, and keeps its cutoffs half an octave apart.
class MultibandHost {
public:
    // The initialiser reads numBands_, which holds because numBands_ is declared before splitter_
    // and so already has its value of 4.
    MultibandHost(const Format& format, CrossOverType type)
        : splitter_(format.maxFrames, format.FloatRate(), format.channels, nullptr, numBands_, type,
                    kDefaultCutoffs) {}

    void Process(Block& b) {
        // As an in-place effect it finds its input in b.out. The split of the whole block has to
        // come first, since the mix below writes to the same buffers.
        splitter_.Process(b.frames, b.out);
        for (unsigned band = 0; band < numBands_; ++band)
            for (int c = 0; c < b.channels; ++c)
                MixBand(band, splitter_.GetCrossOverOutput(band, c), b.frames, b.out[c]);
    }

    void Reset() { splitter_.Reset(); }
    unsigned GetSystemDelay() const { return splitter_.GetSystemDelay(); }
    /// The splitter clamps the count as its header says, and so does the host.
    void SetNumBands(double count) {
        splitter_.SetNumBands(AsWhole<unsigned>(count));
        // The loop in Process runs to this count, so it has to match the splitter's own: 0 gives
        // one band, and 9 gives four.
        numBands_ = std::clamp(AsWhole<unsigned>(count), 1u, kMostBands);
    }

    // The index is a template argument because a parameter's setter gets nothing but a value; each
    // index thus makes a member function of its own for the table.
    template <unsigned kIndex>
    void SetCutoff(double hz) {
        std::vector<float> cutoffs(3);
        // The cutoffs are read back from the splitter on each call, so the trim works against the
        // neighbours as they stand now and not against the defaults.
        splitter_.GetCutoffs(cutoffs);
        splitter_.SetCutoff(kIndex, CrossOver::TrimCutoffFreq(cutoffs, kIndex, static_cast<float>(hz), 0.5f));
    }

private:
    static constexpr unsigned kMostBands = 4;

    unsigned numBands_ = kMostBands;
    CrossOver splitter_;
};

// The lambda that makes the host takes the type by value, because it runs after this function has
// returned.
Entry<MultibandHost> MultibandEntry(const std::string& variant, CrossOverType type, Checks checks) {
    return {
        .name = "crossover/CrossOver/" + variant,
        .kind = Kind::kInPlaceEffect,
        .make = [type](const Format& format) { return std::make_shared<MultibandHost>(format, type); },
        .parameters = {{"bands", 1, 4, &MultibandHost::SetNumBands, Scale::kWhole},
                       {"cutoff0", 20, 20000, &MultibandHost::SetCutoff<0>, Scale::kLogarithmic},
                       {"cutoff1", 20, 20000, &MultibandHost::SetCutoff<1>, Scale::kLogarithmic},
                       {"cutoff2", 20, 20000, &MultibandHost::SetCutoff<2>, Scale::kLogarithmic}},
        // Its bands hold one block, so it splits no more than the maximum, and a host splits longer blocks.
        .limits = {.longBlocks = false},
        .checks = checks,
    };
}

// The phase of the denormal offsets runs on through a reset, which can tip a rounding. The IIR bands report
// no latency, but have a group delay.
const Catalogued kIir =
    MultibandEntry("IIR", crossover::kCrossOverTypeIIR, {.tolerance = 5e-7, .latencyTolerance = 2});
const Catalogued kFir =
    MultibandEntry("FIR", crossover::kCrossOverTypeFIR, {.tolerance = 2e-6, .frames = 4096});
const Catalogued kCascade =
    MultibandEntry("cascade", crossover::kCrossOverTypeTwoBandCascade, {.tolerance = 5e-7});

class TwoBandHost : public CrossOver2Band {
public:
    explicit TwoBandHost(const Format& format)
        : CrossOver2Band(format.channels, format.FloatRate(), format.maxFrames),
          high_(format.channels, format.BlockRoom()) {
        // The second frequency is half the first, the same ratio that the cutoff parameter keeps:
        // 1000 goes with 500, as 20000 goes with 10000.
        SetCutoff(1000, 500, true);
        SetAdditionalInputLatency(7, true);
        SetAdditionalOutputLatency(11, true);
    }

    void Process(Block& b) {
        // The buffer is replaced only when a block outgrows it, so blocks within the room reserved
        // at construction cause no allocation here.
        if (b.frames > high_.GetMaxBlockSize()) high_ = DataTail(b.channels, b.frames);
        // The base has to be named, since this class's own Process hides it. It leaves one band in
        // b.out, to which the line below brings the band held in high_.
        CrossOver2Band::Process(b.in, b.frames, b.out, high_, nullptr);
        for (int c = 0; c < b.channels; ++c) MixBand(1, high_.GetPointer()[c], b.frames, b.out[c]);
    }

private:
    DataTail high_;
};

const Catalogued kTwoBand = Entry<TwoBandHost>{
    .name = "crossover/CrossOver2Band",
    .parameters = {{"cutoff", 20, 20000,
                    [](TwoBandHost& split, double hz) {
                        split.SetCutoff(static_cast<float>(hz), static_cast<float>(hz / 2), false);
                    },
                    Scale::kLogarithmic},
                   {"inputLatency", 0, 800,
                    [](TwoBandHost& split, double frames) {
                        split.SetAdditionalInputLatency(AsWhole<unsigned>(frames), false);
                    },
                    Scale::kWhole},
                   {"outputLatency", 0, 800,
                    [](TwoBandHost& split, double frames) {
                        split.SetAdditionalOutputLatency(AsWhole<unsigned>(frames), false);
                    },
                    Scale::kWhole}},
};

}  // namespace
}  // namespace dsp::test
