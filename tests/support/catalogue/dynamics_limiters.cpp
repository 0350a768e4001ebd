/*
 * Describes the dynamics processors to the test catalogue as entries that say how each is built,
 * prepared, run and swept through its parameters. Small functions build the entries that come in
 * variants, so that a variant differs by its arguments alone. Where a processor needs more than a
 * plain call, a host class keeps what must live from block to block, such as a look-ahead window
 * or a buffer of levels. In each entry, the object that the make step returns is the one that the
 * prepare step then sets up.
 */
#include <support/catalogue.h>
#include <zerizizerid/dynamics/excitation.h>
#include <zerizizerid/dynamics/lim_envelope.h>
#include <zerizizerid/dynamics/maximizer.h>
#include <zerizizerid/dynamics/pdr_limiter.h>
#include <zerizizerid/dynamics/running_autocorr.h>
#include <zerizizerid/dynamics/simple_pdr_limiter.h>
#include <zerizizerid/dynamics/tube_limiter.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace dsp::test {
namespace {

using Tube = TubeLimiter::TubeLimiter;

constexpr float kThresholdDb = -12;

// The simple limiter's sliding sum of level changes starts afresh with each block.
constexpr Checks kSlidingSumChecks{.tolerance = 1e-6};

/// The limiters take a threshold within these, as their headers say. Held there, the gain takes longer to
/// come back than from any threshold in the usual range.
const std::vector<double> kThresholdEnds = {-400, 400};

// Serves the limiters whose constructors take the block size, the rate and the channel count in
// that order. The threshold is set here, so a prepare step that leaves it alone, as those of the
// maximizer and the tube limiter do, still starts at -12 dB.
template <class Limiter>
std::shared_ptr<Limiter> MakeEffect(const Format& format) {
    auto limiter = std::make_shared<Limiter>(format.maxFrames, format.FloatRate(), format.channels);
    limiter->SetThreshold(kThresholdDb);
    return limiter;
}

// The maximizer gets only the output buffers, so the entry is of the in-place kind, where the
// input already lies in them. The mode and the flag are captured by value, since the prepare step
// runs long after this function has returned.
Entry<MaximizerDSP> MaximizerEntry(const std::string& variant, MaximizerDSP::Mode mode,
                                   bool prevent = false) {
    return {
        .name = "dynamics/MaximizerDSP/" + variant,
        .kind = Kind::kInPlaceEffect,
        .make = MakeEffect<MaximizerDSP>,
        .prepare =
            [=](MaximizerDSP& maximizer, const Format&) {
                maximizer.SetMode(mode);
                maximizer.SetPreventIntersampleClips(prevent);
                maximizer.SetHistogramEnabled(true);
            },
        .process = [](MaximizerDSP& maximizer, Block& b) { maximizer.Process(b.frames, b.out); },
        .parameters = {{"thresholdDb", -40, 0, &MaximizerDSP::SetThreshold, Scale::kLinear, kThresholdEnds},
                       {"marginDb", -20, 0, &MaximizerDSP::SetMargin},
                       {"attackMs", 0, 100, &MaximizerDSP::SetAttack},
                       {"releaseMs", 0, 5000, &MaximizerDSP::SetRelease},
                       {"meterVisible", 0, 1, &MaximizerDSP::SetMeterVisible, Scale::kWhole}},
    };
}

const Catalogued kSoft = MaximizerEntry("Soft", MaximizerDSP::kSoft);
const Catalogued kBrickwall = MaximizerEntry("Brickwall", MaximizerDSP::kBrickwall);
const Catalogued kDigital = MaximizerEntry("Digital", MaximizerDSP::kDigital);
// The one variant that turns on the prevention of intersample clips; it also has a mode of its
// own, so a failure seen here alone may come from either setting.
const Catalogued kOversampled = MaximizerEntry("Oversampled", MaximizerDSP::kDigitalDoubleEnvelope, true);

// The usual preparation comes first and the settings after it. The behavior starts at 0.5, inside
// the range of 0 to 1.5 that the parameter sweeps.
Entry<PDRLimiter> PdrEntry(const std::string& name, bool analog, float linking) {
    return {
        .name = name,
        .prepare =
            [=](PDRLimiter& limiter, const Format& format) {
                usual::Prepare(limiter, format);
                limiter.SetThreshold(kThresholdDb);
                limiter.SetBehavior(0.5f);
                limiter.EnableAnalogDetection(analog);
                limiter.SetStereoLinking(linking);
            },
        .parameters = {{"thresholdDb", -40, 0, &PDRLimiter::SetThreshold, Scale::kLinear, kThresholdEnds},
                       {"behavior", 0, 1.5, &PDRLimiter::SetBehavior}},
    };
}

const Catalogued kPdr = PdrEntry("dynamics/PDRLimiter", false, 100);
const Catalogued kPdrAnalog = PdrEntry("dynamics/PDRLimiter/AnalogUnlinked", true, 50);

// The flag given here is only the starting state: the "prevent" parameter switches it both ways
// during a sweep, so both variants run through both settings. Unlike the maximizer, this limiter
// reads from one set of buffers and writes to another.
Entry<Tube> TubeEntry(const std::string& name, bool prevent) {
    using TubeLimiter::kCharacterRange, TubeLimiter::kMarginRange, TubeLimiter::kThresholdRange;
    return {
        .name = name,
        .make = MakeEffect<Tube>,
        .prepare = [=](Tube& tube, const Format&) { tube.SetPreventIntersampleClips(prevent); },
        .process = [](Tube& tube, Block& b) { tube.Process(b.frames, b.in, b.out); },
        .parameters = {{"thresholdDb", kThresholdRange.min, kThresholdRange.max, &Tube::SetThreshold,
                        Scale::kLinear, kThresholdEnds},
                       {"marginDb", kMarginRange.min, kMarginRange.max, &Tube::SetMargin},
                       {"character", kCharacterRange.min, kCharacterRange.max, &Tube::SetCharacter},
                       {"prevent", 0, 1, &Tube::SetPreventIntersampleClips, Scale::kWhole}},
        .checks = kSlidingSumChecks,
    };
}

const Catalogued kTube = TubeEntry("dynamics/TubeLimiter", false);
const Catalogued kTubeOversampled = TubeEntry("dynamics/TubeLimiter/Oversampled", true);

/// Keeps the window that the simple limiter looks ahead in.
class WindowedLimiter {
public:
    explicit WindowedLimiter(const Format& format) {
        // The limiter must be prepared before the window is set up, because the window's size
        // depends on the look-ahead that GetLatency asks of the limiter.
        usual::Prepare(limiter_, format);
        limiter_.SetThreshold(kThresholdDb);
        window_.SetTailMode(format.channels, format.sampleRate, format.BlockRoom(), GetLatency(), true);
    }

    void Process(Block& block) {
        // A block larger than the window has room for makes it grow first, since Append takes the
        // whole block at once.
        if (block.frames > window_.GetMaxBlockSize()) window_.ChangeBufferSize(block.frames);
        // The block has to be in the window before the limiter reads it. The shift comes last and
        // by the same count as was appended, so the window moves on by exactly one block for each
        // call.
        window_.Append(block.in, block.frames, 0);
        limiter_.Process(window_, block.frames, block.out);
        window_.Shift(block.frames);
    }

    void Reset() {
        // Both hold samples or state of the old stream. With only the limiter reset, the
        // look-ahead left in the window would leak into the next stream.
        limiter_.Reset();
        window_.Reset();
    }

    // Sizes the window in the constructor and also tells the delay, so the two can't drift apart.
    int GetLatency() const { return limiter_.GetLookAhead(); }

private:
    SimplePDRLimiter limiter_;
    DataTail window_;
};

const Catalogued kSimple = Entry<WindowedLimiter>{
    .name = "dynamics/SimplePDRLimiter",
    .checks = kSlidingSumChecks,
};

/// Takes the magnitude of the input as both level and blend.
class EnvelopeHost {
public:
    explicit EnvelopeHost(const Format& format) : level_(format.BlockRoom()) {
        envelope_.StartNewStream(format.FloatRate(), format.maxFrames);
        envelope_.SetMode(0.002f, 0.1f, 0.006f);
        envelope_.EnableDoubleCurve(true);
    }

    void Process(Block& block) {
        // The buffer grows when a block is longer than any before it and never shrinks, so blocks
        // within the room given at construction allocate nothing here.
        if (level_.size() < static_cast<std::size_t>(block.frames)) level_.resize(block.frames);
        // Only the first channel is read, which is why the entry is limited to one. Samples of
        // -0.5 and 0.5 both give a level of 0.5.
        std::transform(block.in[0], block.in[0] + block.frames, level_.begin(),
                       [](float x) { return std::abs(x); });
        envelope_.Process(level_.data(), block.out[0], block.frames, level_.data());
    }

    void Reset() { envelope_.Reset(); }
    void SetCharacter(float character) { envelope_.SetCharacter(character); }

private:
    LimEnvelope envelope_;
    std::vector<float> level_;
};

const Catalogued kEnvelope = Entry<EnvelopeHost>{
    .name = "dynamics/LimEnvelope",
    .parameters = {{"character", 0, 1.5, &EnvelopeHost::SetCharacter}},
    .limits = {.channels = {1}},
};

const Catalogued kExcitation = Entry<Excitation>{
    .name = "dynamics/Excitation",
    .prepare =
        [](Excitation& detector, const Format& format) {
            detector.StartNewStream(format.channels, format.FloatRate(), format.maxFrames);
            detector.SetMode(0.05f, 15, 0.02f);
        },
    .process = [](Excitation& detector,
                  Block& b) { detector.Process(b.in, b.frames, b.out, nullptr, nullptr, nullptr, 0, 0, 0); },
    .latency = nullptr,  // Its output is no copy of the input; its own tests find the delay with a click.
};

const Catalogued kRunningAutocorr = Entry<RunningAutocorr>{
    .name = "dynamics/RunningAutocorr",
    .prepare = [](RunningAutocorr& running, const Format&) { running.SetMode(1024, 1, 16); },
    .process =
        [](RunningAutocorr& running, Block& b) {
            // The length matches the last argument of SetMode in the prepare step; keep the two in
            // step.
            std::array<float, 16> sums{};
            for (int i = 0; i < b.frames; ++i) {
                running.RunAutocorr(b.in[0][i], sums.data());
                // Each input sample yields one output sample, the last of the 16 sums, so the
                // output can be compared like that of any effect.
                b.out[0][i] = sums.back();
            }
        },
    .limits = {.channels = {1}},
};

}  // namespace
}  // namespace dsp::test
