#include <support/catalogue.h>
#include <zerizizerid/reverb/plate_lines.h>
#include <zerizizerid/reverb/plate_reverb.h>
#include <zerizizerid/reverb/studio_verb.h>

#include <type_traits>
#include <vector>

namespace dsp::test {
namespace {

using Plate = PlateReverb::PlateReverb;

/// Beyond these the plate runs its combs' damping of the highs at the nearer one, as its header says.
const std::vector<double> kPlateDampingHFEnds = {-2.5, 2.5};
/// Sizes at which the combs hold their feedback a little below a loop gain of 1, as any beyond them: from
/// about 1.07 up, and, since the sign of the feedback follows the size, a size of -100 whatever the dampings.
const std::vector<double> kPlateRoomEnds = {-100, (1 - 0.7) / 0.28};
/// The plate holds its wet level and width there, as its header says.
const std::vector<double> kPlateWetEnds = {-Plate::kMostWetPercent, Plate::kMostWetPercent};
const std::vector<double> kPlateWidthEnds = {-Plate::kMostWidth, Plate::kMostWidth};
/// A line's feedback whose echoes would grow runs at, or a little below, a loop gain of 1.
const std::vector<double> kLineFeedbackEnds = {-1, 1};

const Catalogued kPlate = Entry<Plate>{
    .name = "reverb/PlateReverb",
    .kind = Kind::kInPlaceEffect,
    .make =
        [](const Format& f) {
            auto plate = std::make_unique<Plate>(f.FloatRate(), f.channels);
            plate->SetWetOutPercent(30);
            plate->SetReflectionsDelay(10);
            return plate;
        },
    // A width of -1 swaps the pair's reverbs: the reflections delay and the cut filters hold the swapped mix
    // for a while once the width is back.
    .parameters = {{"wet", 0, 100, &Plate::SetWetOutPercent, Scale::kLinear, kPlateWetEnds},
                   {"width", 0, 3, &Plate::SetWidth, Scale::kLinear, kPlateWidthEnds, {-1}},
                   {"roomSize", 0.1, 1, &Plate::SetRoomSize, Scale::kLinear, kPlateRoomEnds},
                   {"dampingLF", 0, 1, &Plate::SetDampingLF},
                   {"dampingHF", 0, 1, &Plate::SetDampingHF, Scale::kLinear, kPlateDampingHFEnds},
                   {"reflectionsMs", 0, 100, &Plate::SetReflectionsDelay},
                   {"lowHz", 20, 20000, &Plate::SetLowCutoffFreq, Scale::kLogarithmic},
                   {"lowQ", 0.2, 12, &Plate::SetLowCutoffQ},
                   {"highHz", 20, 20000, &Plate::SetHighCutoffFreq, Scale::kLogarithmic},
                   {"highQ", 0.2, 12, &Plate::SetHighCutoffQ}},
};

const Catalogued kStudio = Entry<StudioVerb>{
    .name = "reverb/StudioVerb",
    .prepare =
        [](StudioVerb& reverb, const Format& f) {
            reverb.SetChannels(f.channels);
            reverb.SetSampleRate(f.sampleRate);
        },
    .reset = &StudioVerb::Resume,
    .indexedParameters = StudioVerb::kParameterCount,
};

// One of the plate's lines for each channel, fed a sample at a time.
template <class Line>
class LinesHost {
    static constexpr bool kIsComb = std::is_same_v<Line, PlateReverb::Comb>;

public:
    static constexpr unsigned kLineFrames = 1117;

    explicit LinesHost(const Format& format) : lines_(format.channels, Line(kLineFrames)) {
        SetFeedback(0.7);
        if constexpr (kIsComb) SetDampingHF(0.3);
    }

    void Process(Block& b) {
        for (int channel = 0; channel < b.channels; ++channel)
            for (int frame = 0; frame < b.frames; ++frame)
                b.out[channel][frame] = lines_[channel].ProcessSample(b.in[channel][frame]);
    }

    void Reset() {
        for (Line& line : lines_) line.Reset();
    }

    void SetFeedback(double feedback) {
        for (Line& line : lines_) line.SetFeedback(static_cast<float>(feedback));
    }
    void SetDampingHF(double damping) {
        for (Line& line : lines_) line.SetDampingHF(static_cast<float>(damping));
    }
    void SetDampingLF(double damping) {
        for (Line& line : lines_) line.SetDampingLF(static_cast<float>(damping));
    }

    // A comb without feedback is a plain delay. The all-pass adds its input, undelayed, to its echo.
    unsigned GetLatency() const requires kIsComb { return kLineFrames; }

private:
    std::vector<Line> lines_;
};

const Waiver kCallerFlushes{Promise::kCleanTail, "a line leaves flushing subnormals to its caller"};

using CombHost = LinesHost<PlateReverb::Comb>;
using AllPassHost = LinesHost<PlateReverb::AllPass>;

const Catalogued kComb = Entry<CombHost>{
    .name = "reverb/Comb",
    .parameters = {{"feedback", 0, 0.95, &CombHost::SetFeedback, Scale::kLinear, kLineFeedbackEnds},
                   {"dampingHF", 0, 1, &CombHost::SetDampingHF},
                   {"dampingLF", 0, 1, &CombHost::SetDampingLF}},
    .makeTransparent = [](CombHost& host) { host.SetFeedback(0); },
    .waived = {kCallerFlushes},
};

const Catalogued kAllPass = Entry<AllPassHost>{
    .name = "reverb/AllPass",
    .parameters = {{"feedback", 0, 0.95, &AllPassHost::SetFeedback, Scale::kLinear, kLineFeedbackEnds}},
    .waived = {kCallerFlushes},
};

}  // namespace
}  // namespace dsp::test
