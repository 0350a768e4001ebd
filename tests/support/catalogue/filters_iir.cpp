#include <support/catalogue.h>
#include <zerizizerid/filters/biquad_design.h>
#include <zerizizerid/filters/block_fir_filter.h>
#include <zerizizerid/filters/comb_filter.h>
#include <zerizizerid/filters/desk_filter.h>
#include <zerizizerid/filters/filter_section_kinds.h>
#include <zerizizerid/filters/iir_cascade.h>
#include <zerizizerid/filters/iir_filter.h>

#include <algorithm>

namespace dsp::test {
namespace {

const Limits kMono{.channels = {1}};

/// A high-pass and a bell at `frequency`, a fraction of the sample rate.
void Tune(IIRFilter& filter, double frequency) {
    double sections[12];
    HighpassCoefficients(sections, 1, frequency / 4, 0.7);
    PeakingEQCoefficients(sections + 6, 1, frequency, 6, 2);
    filter.SetCoefficients(sections, true);
}

const Catalogued kIirFilter = Entry<IIRFilter>{
    .name = "filters/IIRFilter",
    .make = [](const Format&) { return std::make_unique<IIRFilter>(2, nullptr, 2); },
    .prepare = [](IIRFilter& filter, const Format&) { Tune(filter, 0.02); },
    .process = [](IIRFilter& filter, Block& b) { filter.Process(b.frames, b.in[0], b.out[0]); },
    .parameters = {{"frequency", 0.001, 0.49, Tune, Scale::kLogarithmic}},
    .limits = kMono,
};

/// A host holds no more taps than this; asked for more, or for fewer than none, it gives what it holds.
constexpr int kMostTaps = 1 << 16;

void LoadDecay(BlockFIRFilter& filter, double tapCount) {
    const int count = AsWhole<int>(tapCount);
    std::vector<float> taps(count >= 0 && count <= kMostTaps ? count : 0);
    std::ranges::generate(taps, [tap = 1.0f]() mutable { return tap *= -0.9f; });
    filter.SetCoefficients(taps.data(), static_cast<unsigned>(taps.size()), true);
}

const Catalogued kBlockFirFilter = Entry<BlockFIRFilter>{
    .name = "filters/BlockFIRFilter",
    .prepare = [](BlockFIRFilter& filter, const Format&) { LoadDecay(filter, 128); },
    .process = [](BlockFIRFilter& filter, Block& b) { filter.Process(b.frames, b.in[0], b.out[0]); },
    .parameters = {{"taps", 1, 256, LoadDecay, Scale::kWhole}},
    .limits = kMono,
};

Entry<IIRCascade> CascadeEntry(const std::string& variant, int type, std::vector<double> edgeEnds = {}) {
    const auto design = [type](IIRCascade& cascade) { DesignIIRCascade(&cascade, 0.05, 0.1, type, 8); };
    // Only second-order sections are sure to stay stable during a ramp.
    const auto move = [](IIRCascade& cascade, double edge) {
        SetIIRCascadeCutoff(&cascade, edge, 2 * edge, cascade.sectionOrder == 2, 1000);
    };
    return {
        .name = "filters/IIRCascade/" + variant,
        .kind = Kind::kInPlaceEffect,
        .prepare =
            [design](IIRCascade& cascade, const Format& format) {
                // It filters one buffer in place; the host's other channels would keep their input.
                if (format.channels != 1) throw FormatRefused("a cascade filters one channel");
                design(cascade);
            },
        .process = [](IIRCascade& cascade, Block& b) { ProcessIIRCascade(&cascade, b.out[0], b.frames, 1); },
        .reset = design,
        .parameters = {{"edge", 0.005, 0.24, move, Scale::kLogarithmic, std::move(edgeEnds)}},
        .limits = kMono,
    };
}

const Catalogued kLowpassCascade = CascadeEntry("lowpass", kIIRCascadeLowpass, {0.49});
const Catalogued kBandpassCascade = CascadeEntry("bandpass", kIIRCascadeBandpass);

/// A section or desk filter with the setting that its host has to remember.
template <class Filter>
struct SectionHost {
    explicit SectionHost(const Format& format) : sampleRate(format.FloatRate()) {
        if (format.channels != 1) throw FormatRefused("a section filters one channel");
    }

    void Process(Block& b) { filter.processInplace(b.out[0], b.frames); }
    void Reset() { filter.ClearState(); }
    void Glide() { filter.SetupCoefficients(sampleRate, frequency, gainDb, q, 0, 0); }

    Filter filter;
    float sampleRate;
    float frequency = 1000;
    float gainDb = 6;
    float q = 2;
};

/// Where a section holds a frequency beyond what it can design, as its header says, in Hz at the usual rate:
/// a negative one at 0.00001 of the rate, and a high one at the shape's top.
std::vector<double> FrequencyEnds(double highest) {
    const double rate = Format{}.sampleRate;
    return {0.00001 * rate, highest * rate};
}

const std::vector<double> kShelfEnds = FrequencyEnds(0.499);
const std::vector<double> kBellEnds = FrequencyEnds(0.99999);
const std::vector<double> kDoubleHighShelf2Ends = FrequencyEnds(0.49999991059303284);
/// The desk filter runs a shelf or a bell, as its kind says.
const std::vector<double> kDeskEnds = {kShelfEnds[0], kShelfEnds[1], kBellEnds[1]};

/// A notch takes any frequency as it is: its response repeats every rate and mirrors at 0 Hz.
const std::vector<double> kNotchTakes = {-1, 1e30};

template <class Filter>
Entry<SectionHost<Filter>> SectionEntry(const std::string& name, const std::vector<double>& frequencyEnds,
                                        bool stateVariable = false,
                                        const std::vector<double>& frequencyTakes = {}) {
    using Host = SectionHost<Filter>;
    const auto glide = [](float Host::*setting) {
        return [setting](Host& host, double value) {
            host.*setting = static_cast<float>(value);
            host.Glide();
        };
    };
    const auto settle = [stateVariable](Host& host, const Format&) {
        host.filter.setStateVariable(stateVariable);
        host.filter.enable();
        host.Glide();
        host.filter.TerminateRamp();
    };
    return {
        .name = "filters/" + name,
        .kind = Kind::kInPlaceEffect,
        .prepare = settle,
        .parameters = {{"frequency", 200, 20000, glide(&Host::frequency), Scale::kLogarithmic, frequencyEnds,
                        frequencyTakes},
                       {"gainDb", -24, 24, glide(&Host::gainDb)},
                       {"q", 0.1, 30, glide(&Host::q), Scale::kLogarithmic}},
        .limits = kMono,
    };
}

Entry<SectionHost<fDeskFilter>> DeskFilterEntry() {
    using Host = SectionHost<fDeskFilter>;
    auto entry = SectionEntry<fDeskFilter>("fDeskFilter", kDeskEnds);
    const auto kind = [](Host& host, double value) {
        host.filter.setType(static_cast<fDeskFilter::eFilterKindType>(AsWhole<std::int32_t>(value)));
    };
    const auto gear = [](Host& host, double value) {
        const int bits = AsWhole<int>(value);
        host.filter.ShiftGears(host.filter.getType(), (bits & 1) != 0, (bits & 2) != 0);
    };
    entry.parameters.push_back({"kind", 0, fDeskFilter::kPeaking, kind, Scale::kWhole});
    entry.parameters.push_back({"precision and order", 0, 3, gear, Scale::kWhole});
    return entry;
}

const Catalogued kSections[] = {
    SectionEntry<fHISHELVE>("fHISHELVE", kShelfEnds),
    SectionEntry<dHISHELVE>("dHISHELVE", kShelfEnds),
    SectionEntry<fLOSHELVE>("fLOSHELVE", kShelfEnds),
    SectionEntry<dLOSHELVE>("dLOSHELVE", kShelfEnds),
    SectionEntry<fHISHELVE2>("fHISHELVE2", kShelfEnds),
    SectionEntry<dHISHELVE2>("dHISHELVE2", kDoubleHighShelf2Ends),
    SectionEntry<fLOSHELVE2>("fLOSHELVE2", kShelfEnds),
    SectionEntry<dLOSHELVE2>("dLOSHELVE2", kShelfEnds),
    SectionEntry<fPARA>("fPARA", kBellEnds),
    SectionEntry<dPARA>("dPARA", kBellEnds),
    SectionEntry<fNotch>("fNotch", {}, false, kNotchTakes),
    SectionEntry<dNotch>("dNotch", {}, false, kNotchTakes),
    SectionEntry<dPARA>("dPARA/stateVariable", kBellEnds, true),
    DeskFilterEntry(),
};

/// Treats each block as one frame, and carries the end of the output over to the next.
class CombHost {
public:
    explicit CombHost(const Format& format) : sum_(static_cast<std::size_t>(format.BlockRoom() + kOverhang)) {
        comb_.SetSampleRate(format.FloatRate());
        comb_.SetInterpFrameCount(1);
        comb_.SetHarmonicsToFilter({1, 2, 3});
    }

    void Process(Block& b) {
        if (sum_.size() < static_cast<std::size_t>(b.frames + kOverhang)) sum_.resize(b.frames + kOverhang);
        double poleRadius = 0.7, zeroRadius = 0.9;
        float* sum = sum_.data();
        comb_.SetTVFilterInterpLength(b.frames);
        comb_.Process(b.in, &sum, {fundamentalHz_}, &poleRadius, &zeroRadius);
        std::copy_n(sum, b.frames, b.out[0]);
        std::fill(std::copy(sum_.begin() + b.frames, sum_.end(), sum_.begin()), sum_.end(), 0.0f);
    }

    void SetFundamental(double hz) { fundamentalHz_ = hz; }

private:
    static constexpr int kOverhang = 18;

    CombFilter comb_;
    std::vector<float> sum_;
    double fundamentalHz_ = 1000;
};

const Catalogued kCombFilter = Entry<CombHost>{
    .name = "filters/CombFilter",
    .parameters = {{"fundamentalHz", 50, 2000, &CombHost::SetFundamental, Scale::kLogarithmic}},
    .limits = kMono,
    .checks = {.tolerance = 1e-6},
    .waived = {{Promise::kNoAllocation,
                "it is meant for offline use, and builds its sections in every call"}},
};

}  // namespace
}  // namespace dsp::test
