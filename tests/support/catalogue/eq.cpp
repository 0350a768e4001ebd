/*
 * Describes the equalisers and filters to the test catalogue, mostly through templates that
 * several entries share. The two six-band equalisers get their parameters and their starting curve
 * from one pair of templates. The effects with numbered parameters are built with one gain raised,
 * then told the channels and rate and resumed. Those that work on a frame at a time go through an
 * adapter that gathers one sample from each channel and spreads the result out again.
 */
#include <support/catalogue.h>
#include <zerizizerid/eq/graphic.h>
#include <zerizizerid/eq/mastering_eq.h>
#include <zerizizerid/eq/match_eq_process.h>
#include <zerizizerid/eq/parametric.h>
#include <zerizizerid/eq/parametric_eq.h>
#include <zerizizerid/eq/scientific_filter.h>

#include <array>
#include <stdexcept>

namespace dsp::test {
namespace {

using Mastering = MasteringEQ::MasteringEQ;
using Scientific = scientificfilter::ScientificFilterDSP;

// Gives 24 parameters, four for each of six bands, named "hz0", "gain0", "q0", "shape0", "hz1" and
// so on. Each setter captures the band number by value, since it is called after the loop has
// ended.
template <class T>
std::vector<Parameter<T>> BandParameters() {
    std::vector<Parameter<T>> all;
    for (unsigned i = 0; i < 6; ++i) {
        const std::string band = std::to_string(i);
        all.push_back(
            {"hz" + band, 20, 20000, [i](T& t, float v) { t.SetFrequency(i, v); }, Scale::kLogarithmic});
        all.push_back({"gain" + band, -30, 15, [i](T& t, float v) { t.SetGain(i, v); }});
        all.push_back({"q" + band, 0.2, 12, [i](T& t, float v) { t.SetQ(i, v); }});
        // The shape is a choice of 0, 1 or 2, so this setter takes a double and turns it into a
        // whole number, where the others take a float.
        all.push_back({"shape" + band, 0, 2, [i](T& t, double v) { t.SetBandShape(i, AsWhole<unsigned>(v)); },
                       Scale::kWhole});
    }
    return all;
}

template <class T>
void UseAllBands(T& equaliser, const Format&) {
    for (unsigned band = 0; band < 6; ++band) {
        equaliser.SetBandShape(band, 0);
        // Even bands get -2 and odd bands 2, so no band is left at zero gain and neighbours pull
        // in opposite directions.
        equaliser.SetGain(band, band % 2 ? 2 : -2);
        equaliser.SetBandEnable(band, true);
    }
}

template <class T>
void Start(T& effect, const Format& format) {
    // Resume comes last, once the channels and the rate are set. It is also the reset step of the
    // entries that use this template.
    effect.SetChannels(format.channels);
    effect.SetSampleRate(format.sampleRate);
    effect.Resume();
}

/// One frame of as many channels as a host of these effects may say it has, and more than they take.
constexpr int kMostChannels = 16;

template <class T>
void FrameByFrame(T& effect, Block& b) {
    std::array<float, kMostChannels> frame{};
    // Checked before the first write: a block of 17 channels would otherwise write past the end of
    // the frame.
    if (b.channels > kMostChannels) throw std::logic_error("a frame of more channels than the host holds");
    for (int i = 0; i < b.frames; ++i) {
        for (int c = 0; c < b.channels; ++c) frame[c] = b.in[c][i];
        // The same array is input and output, so each result overwrites its sample and is copied
        // out before the next frame is gathered.
        effect.ProcessOneSample(frame.data(), frame.data());
        for (int c = 0; c < b.channels; ++c) b.out[c][i] = frame[c];
    }
}

// The format goes unused, as Start passes it on later. The index is a template argument, so each
// instance is a plain function that fits the make step.
template <class T, int kGainIndex>
std::shared_ptr<T> Boosted(const Format&) {
    auto effect = std::make_shared<T>();
    effect->SetParameter(kGainIndex, 3);
    return effect;
}

const Catalogued kParametricEq = Entry<eq::ParametricEQ>{
    .name = "eq/ParametricEQ",
    .kind = Kind::kInPlaceEffect,
    .make = [](const Format& f) { return std::make_unique<eq::ParametricEQ>(f.FloatRate(), LayoutOf(f)); },
    .prepare = UseAllBands<eq::ParametricEQ>,
    .parameters = BandParameters<eq::ParametricEQ>(),
};

const Catalogued kMasteringEq = Entry<Mastering>{
    .name = "eq/MasteringEQ",
    .make =
        [](const Format& f) {
            return std::make_unique<Mastering>(f.FloatRate(), f.channels,
                                               MasteringEQ::MasteringEQDefaultSet{});
        },
    .prepare = UseAllBands<Mastering>,
    .process = [](Mastering& equaliser, Block& b) { equaliser.Process(b.frames, b.in, b.out); },
    .parameters = BandParameters<Mastering>(),
};

const Catalogued kMatchEq = Entry<matcheq::MatchEQProcess>{
    .name = "eq/MatchEQProcess",
    .make =
        [](const Format& f) {
            auto process = std::make_unique<matcheq::MatchEQProcess>(nullptr);
            // Other formats keep what the constructor set up; with the entry's limits, that means
            // two channels.
            if (f.channels == 1) process->InitAsSingleChannel(nullptr, 0);
            return process;
        },
    .reset = &matcheq::MatchEQProcess::Resume,
    .limits = {.channels = {1, 2}},
};

const Catalogued kGraphic = Entry<Graphic>{
    .name = "eq/Graphic",
    .make = Boosted<Graphic, Graphic::kFirstBandGain + 5>,
    .prepare = Start<Graphic>,
    .process =
        [](Graphic& graphic, Block& b) {
            // Runs once for each block, ahead of its frames, and not once for each sample.
            graphic.UpdateImpulses();
            FrameByFrame(graphic, b);
        },
    .reset = &Graphic::Resume,
    .indexedParameters = Graphic::kParameterCount,
};

// The block call takes a single buffer, hence the limit to one channel. The entry after this one
// runs the same class with the same boost through its frame call, without that limit.
const Catalogued kParametricBlocks = Entry<Parametric>{
    .name = "eq/Parametric/block",
    .make = Boosted<Parametric, Parametric::kBandGain + 8>,
    .prepare = Start<Parametric>,
    .process = [](Parametric& effect, Block& b) { effect.Process(b.in[0], b.out[0], b.frames); },
    .reset = &Parametric::Resume,
    .indexedParameters = Parametric::kParameterCount,
    .limits = {.channels = {1}},
};

const Catalogued kParametricFrames = Entry<Parametric>{
    .name = "eq/Parametric/frame",
    .make = Boosted<Parametric, Parametric::kBandGain + 8>,
    .prepare = Start<Parametric>,
    .process = FrameByFrame<Parametric>,
    .reset = &Parametric::Resume,
    .indexedParameters = Parametric::kParameterCount,
};

const Catalogued kScientific = Entry<Scientific>{
    .name = "eq/ScientificFilterDSP",
    .prepare = Start<Scientific>,
    .reset = &Scientific::Resume,
    .latency = [](Scientific& filter) { return filter.GetLatency(false); },
    .indexedParameters = Scientific::kParameterCount,
    .makeTransparent =
        [](Scientific& filter) {
            filter.SetParameter(Scientific::kOrder, 1);
            filter.SetParameter(Scientific::kEdge1, 0.45f);
        },
};

}  // namespace
}  // namespace dsp::test
