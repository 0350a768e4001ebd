/*
 * Tries bad values on the float settings of the dynamics processors, one setting at a time, and
 * expects an empty fault report for each. A setting case pairs a name with a factory that builds a
 * configured processor, its usual value and the seconds it needs to forget. RigOf hides the
 * processor's type behind closures for process, set and, where there is one, get. Processors that
 * need a look-ahead window, take several times in one call or address parameters by index are
 * adapted to a single float setter. The table in Settings feeds the first test, while the second
 * makes its own two cases.
 */
#include <zerizizerid/dynamics/dynamics_band.h>
#include <zerizizerid/dynamics/excitation.h>
#include <zerizizerid/dynamics/intra_clip.h>
#include <zerizizerid/dynamics/lim_envelope.h>
#include <zerizizerid/dynamics/maximizer.h>
#include <zerizizerid/dynamics/pdr_limiter.h>
#include <zerizizerid/dynamics/simple_pdr_limiter.h>
#include <zerizizerid/dynamics/single_band_compressor.h>
#include <zerizizerid/dynamics/tube_limiter.h>
#include <zerizizerid/framework/data_tail.h>

#include <support/blocks.h>
#include <support/setting_trials.h>
#include <support/signals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace dsp::test {
namespace {

using dynamics::DynamicsBand;
using dynamics::SingleBandCompressorDSP;
using intraclip::IntraClip;
using Tube = TubeLimiter::TubeLimiter;

constexpr int kRate = 44100;
constexpr int kBlock = 512;

/// Every sample of the last second must come back, not only its energy.
SettingCase Setting(std::string name, std::function<SettingRig()> make, float usual,
                    double settleSeconds = 1) {
    return {std::move(name), std::move(make), usual, true, settleSeconds, true, true};
}

template <class T>
using Setter = void (T::*)(float);
template <class T>
using Getter = float (T::*)() const;

// type_identity_t keeps set out of the deduction of T, which comes from the object. Without it
// neither a member pointer nor a lambda would match, since deduction does not try conversions to
// std::function. Once held there, both kinds are called alike, as set(*object, value).
template <class T, class Process>
SettingRig RigOf(std::shared_ptr<T> object, Process process,
                 std::type_identity_t<std::function<void(T&, float)>> set, Getter<T> get = nullptr) {
    // Both closures hold the shared pointer by value, so the processor lives as long as the rig
    // does, and a value set through one acts on the same object that the other plays.
    SettingRig rig{[=](float** in, float** out, int frames) { process(*object, in, out, frames); },
                   [=](float value) { set(*object, value); }};
    // Without a getter rig.get is left untouched; the two PDR limiters, the envelope and the
    // detector go this way.
    if (get) rig.get = [=] { return (*object.*get)(); };
    return rig;
}

// The processors, set up so that each of their stages has work to do on the programme.

// The make-up gain remembers four seconds, and sheds the rounding of a huge reduction on its next lap.
constexpr double kBandMemorySeconds = 8.5;

// The thresholds overlap so that stages act together: a level of -22 dB lies below the gate's -20
// and above the compressor's -24, and one above -12 brings in the limiter too. Turning RMS
// detection off serves the factorDetection case alone.
std::shared_ptr<DynamicsBand> Band(bool rms = true) {
    auto band = std::make_shared<DynamicsBand>(kRate, kivmediatypes::CreateStereoChannelLayout());
    band->SetGateThreshold(-20);
    band->SetGateRatio(2);
    band->SetCompThreshold(-24);
    band->SetCompRatio(4);
    band->SetLimThreshold(-12);
    band->SetLimRatio(20);
    band->SetRMSDetection(rms);
    band->SetAutoMakeupGain(true);
    return band;
}

void ThroughBand(DynamicsBand& band, float** in, float** out, int frames) {
    DynamicsBand::ChannelFlags silence;
    band.Process(static_cast<unsigned>(frames), in, out, {}, silence);
}

// Band() runs inside the factory, not here, so each rig gets a processor with no past. The member
// pointers are captured by value and so outlast this call.
SettingCase BandSetting(std::string name, Setter<DynamicsBand> set, Getter<DynamicsBand> get, float usual) {
    return Setting(
        "DynamicsBand " + name, [=] { return RigOf(Band(), ThroughBand, set, get); }, usual,
        kBandMemorySeconds);
}

std::shared_ptr<SingleBandCompressorDSP> Compressor() {
    auto compressor =
        std::make_shared<SingleBandCompressorDSP>(kRate, kivmediatypes::CreateStereoChannelLayout());
    // The usual values in Settings repeat these three, so the value put back there is the one the
    // compressor began with. Change both together.
    compressor->SetThreshold(-18);
    compressor->SetRatio(4);
    compressor->SetRelease(100);
    compressor->SetAutoMakeupGain(true);
    return compressor;
}

SettingCase CompressorSetting(std::string name, Setter<SingleBandCompressorDSP> set,
                              Getter<SingleBandCompressorDSP> get, float usual) {
    const auto process = [](SingleBandCompressorDSP& compressor, float** in, float** out, int frames) {
        compressor.Process(in, out, frames, {});
    };
    // The make-up gain remembers two seconds.
    return Setting(
        "SingleBandCompressorDSP " + name, [=] { return RigOf(Compressor(), process, set, get); }, usual,
        2.5);
}

SettingCase MaximizerSetting(MaximizerDSP::Mode mode, std::string name, Setter<MaximizerDSP> set,
                             Getter<MaximizerDSP> get, float usual) {
    const auto process = [](MaximizerDSP& maximizer, float** in, float** out, int frames) {
        // The maximizer works in place on the output buffers, so the input is copied there first
        // and stays intact. The 2 is the channel count given to the constructor below.
        for (int c = 0; c < 2; ++c) std::copy_n(in[c], frames, out[c]);
        maximizer.Process(static_cast<unsigned>(frames), out);
    };
    const auto make = [=] {
        auto maximizer = std::make_shared<MaximizerDSP>(kBlock, static_cast<float>(kRate), 2);
        maximizer->SetMode(mode);
        maximizer->SetThreshold(-12);
        maximizer->SetMargin(-1);
        // With the meter and the histogram on, their code runs too while a bad value is in force.
        maximizer->SetMeterVisible(true);
        maximizer->SetHistogramEnabled(true);
        return RigOf(maximizer, process, set, get);
    };
    // The mode goes into the name as its number, since the same setting is tried in up to three
    // modes and a failure has to tell them apart.
    return Setting("MaximizerDSP mode " + std::to_string(mode) + " " + name, make, usual);
}

SettingCase PdrSetting(std::string name, Setter<PDRLimiter> set, float usual) {
    const auto process = [](PDRLimiter& limiter, float** in, float** out, int frames) {
        limiter.Process(in, frames, out);
    };
    const auto make = [=] {
        auto limiter = std::make_shared<PDRLimiter>();
        limiter->SetMode(2, kRate, kBlock);
        limiter->SetThreshold(-12);
        limiter->SetBehavior(0.5f);
        limiter->EnableAnalogDetection(true);
        limiter->SetStereoLinking(50);
        return RigOf(limiter, process, set);
    };
    return Setting("PDRLimiter " + name, make, usual);
}

// Setting prevent also adds a word to the name, so that the two threshold cases can be told apart.
SettingCase TubeSetting(std::string name, Setter<Tube> set, Getter<Tube> get, float usual,
                        bool prevent = false) {
    const auto process = [](Tube& tube, float** in, float** out, int frames) {
        tube.Process(static_cast<unsigned>(frames), in, out);
    };
    const auto make = [=] {
        auto tube = std::make_shared<Tube>(kBlock, static_cast<float>(kRate), 2);
        tube->SetThreshold(-12);
        tube->SetMargin(-1);
        tube->SetPreventIntersampleClips(prevent);
        return RigOf(tube, process, set, get);
    };
    return Setting(std::string("TubeLimiter ") + (prevent ? "preventing " : "") + name, make, usual);
}

/// A simple limiter with the window that it looks ahead in.
struct WindowedLimiter {
    // The window is sized once, from the look-ahead that the limiter reports after SetMode, so
    // this order matters. Nothing resizes it later: a new case for a setting that changes the
    // look-ahead would have to call SetTailMode again.
    WindowedLimiter() {
        limiter.SetMode(2, kRate, kBlock);
        limiter.SetThreshold(-12);
        window.SetTailMode(2, kRate, kBlock, limiter.GetLookAhead(), true);
    }

    // The new block joins the samples already in the window, the limiter reads from there, and
    // only then does the window move on. Shifting before the limiter has run would take away
    // frames that it still has to read.
    void Process(float** in, float** out, int frames) {
        window.Append(in, static_cast<unsigned>(frames), 0);
        limiter.Process(window, frames, out);
        window.Shift(frames);
    }

    SimplePDRLimiter limiter;
    DataTail window;
};

SettingCase SimpleSetting(std::string name, Setter<SimplePDRLimiter> set, float usual) {
    const auto process = [](WindowedLimiter& windowed, float** in, float** out, int frames) {
        windowed.Process(in, out, frames);
    };
    const auto setLimiter = [set](WindowedLimiter& windowed, float value) { (windowed.limiter.*set)(value); };
    return Setting(
        "SimplePDRLimiter " + name,
        [=] { return RigOf(std::make_shared<WindowedLimiter>(), process, setLimiter); }, usual);
}

/// A limiter's envelope of channel 0, with its magnitude as both level and blend.
class Envelope {
public:
    // The limits, where there are any, go in before SetMode, so that the times are set with the
    // caps in force. The level buffer holds one block, so Process must not be given more than
    // kBlock frames.
    Envelope(bool constrained) : level_(kBlock) {
        envelope_.StartNewStream(kRate, kBlock);
        if (constrained) envelope_.ConstrainLatency(lookAheadLimit_, releaseWindowLimit_);
        SetMode();
        envelope_.EnableDoubleCurve(true);
    }

    // Only out[0] is written, which is why these cases run with one channel.
    void Process(float** in, float** out, int frames) {
        for (int i = 0; i < frames; ++i) level_[i] = std::abs(in[0][i]);
        envelope_.Process(level_.data(), out[0], static_cast<unsigned>(frames), level_.data());
    }

    void SetCharacter(float character) { envelope_.SetCharacter(character); }
    // The assignment inside the call stores the new time and passes it on, and arguments left out
    // take their usual values: SetReleaseTime(0.3) ends in SetMode(0.002, 0.3, 0.006). Each case
    // uses a single setter, so the other times stay as usual.
    void SetLookAhead(float seconds) { SetMode(lookAhead_ = seconds); }
    void SetReleaseTime(float seconds) { SetMode(lookAhead_, release_ = seconds); }
    void SetReleaseWindow(float seconds) { SetMode(lookAhead_, release_, window_ = seconds); }
    // The limits cap the times, so the host sets those again.
    void SetLookAheadLimit(float seconds) {
        Constrain(lookAheadLimit_ = seconds);
        SetMode();
    }
    // Both limits go in by one call, so the look-ahead limit is passed along at its stored value.
    void SetReleaseWindowLimit(float seconds) {
        Constrain(lookAheadLimit_, releaseWindowLimit_ = seconds);
        SetMode();
    }

private:
    // These defaults repeat the initial values of the members below and the usual values in
    // Settings. If they drifted apart, putting one time back to its usual value could also move
    // another.
    void SetMode(float lookAhead = 0.002f, float release = 0.1f, float window = 0.006f) {
        envelope_.SetMode(lookAhead, release, window);
    }
    void Constrain(float lookAheadLimit = 0.0036742347f, float releaseWindowLimit = 0.006f) {
        envelope_.ConstrainLatency(lookAheadLimit, releaseWindowLimit);
    }

    LimEnvelope envelope_;
    std::vector<float> level_;
    float lookAhead_ = 0.002f;
    float release_ = 0.1f;
    float window_ = 0.006f;
    float lookAheadLimit_ = 0.0036742347f;
    float releaseWindowLimit_ = 0.006f;
};

SettingCase EnvelopeSetting(std::string name, Setter<Envelope> set, float usual, bool constrained = false) {
    const auto process = [](Envelope& envelope, float** in, float** out, int frames) {
        envelope.Process(in, out, frames);
    };
    return Setting(
        "LimEnvelope " + name, [=] { return RigOf(std::make_shared<Envelope>(constrained), process, set); },
        usual);
}

/// An excitation detector with one of its times in reach.
class Detector {
public:
    Detector() {
        detector_.StartNewStream(2, kRate, kBlock);
        SetMode();
    }

    void Process(float** in, float** out, int frames) {
        // What the detector writes to out is judged in place of audio; the other three pointers
        // are null.
        detector_.Process(in, static_cast<unsigned>(frames), out, nullptr, nullptr, nullptr, 0, 0, 0);
    }

    // Storing the window time works as in Envelope, with the middle argument fixed at 15:
    // SetHopTime(0.01) ends in SetMode(0.05, 15, 0.01).
    void SetWindowTime(float seconds) { SetMode(window_ = seconds); }
    void SetHopTime(float seconds) { SetMode(window_, seconds); }

private:
    void SetMode(float window = 0.05f, float hop = 0.02f) { detector_.SetMode(window, 15, hop); }

    Excitation detector_;
    float window_ = 0.05f;
};

SettingCase DetectorSetting(std::string name, Setter<Detector> set, float usual) {
    const auto process = [](Detector& detector, float** in, float** out, int frames) {
        detector.Process(in, out, frames);
    };
    return Setting(
        "Excitation " + name, [=] { return RigOf(std::make_shared<Detector>(), process, set); }, usual);
}

SettingCase ClipLevellerSetting(IntraClip::Parameter index, float usual) {
    const auto make = [=] {
        auto leveller = std::make_shared<IntraClip>();
        leveller->SetIOConfig(2, kRate);
        leveller->Start();
        const auto process = [](IntraClip& clip, float** in, float** out, int frames) {
            clip.Process(in, out, 2, frames);
        };
        const auto set = [index](IntraClip& clip, float value) { clip.SetParameter(index, value); };
        SettingRig rig = RigOf(leveller, process, set);
        // GetParameter needs the index, so it does not fit Getter<T> and is added after RigOf. It
        // holds the shared pointer by value, as the other closures do.
        rig.get = [=] { return leveller->GetParameter(index); };
        return rig;
    };
    // Its noise floor rises over five seconds.
    return Setting("IntraClip " + std::to_string(index), make, usual, 6);
}

const std::vector<SettingCase>& Settings() {
    using Comp = SingleBandCompressorDSP;
    using Max = MaximizerDSP;
    // The table is built once, on the first call, and holds factories rather than processors, so
    // no processor exists until a trial makes one.
    static const std::vector<SettingCase> settings = {
        BandSetting("compThreshold", &DynamicsBand::SetCompThreshold, &DynamicsBand::GetCompThreshold, -24),
        BandSetting("compRatio", &DynamicsBand::SetCompRatio, &DynamicsBand::GetCompRatio, 4),
        BandSetting("compAttack", &DynamicsBand::SetCompAttack, &DynamicsBand::GetCompAttack, 10),
        BandSetting("compRelease", &DynamicsBand::SetCompRelease, &DynamicsBand::GetCompRelease, 100),
        BandSetting("limThreshold", &DynamicsBand::SetLimThreshold, &DynamicsBand::GetLimThreshold, -12),
        BandSetting("limRatio", &DynamicsBand::SetLimRatio, &DynamicsBand::GetLimRatio, 20),
        BandSetting("limAttack", &DynamicsBand::SetLimAttack, &DynamicsBand::GetLimAttack, 5),
        BandSetting("limRelease", &DynamicsBand::SetLimRelease, &DynamicsBand::GetLimRelease, 100),
        BandSetting("gateThreshold", &DynamicsBand::SetGateThreshold, &DynamicsBand::GetGateThreshold, -20),
        BandSetting("gateRatio", &DynamicsBand::SetGateRatio, &DynamicsBand::GetGateRatio, 2),
        BandSetting("gateAttack", &DynamicsBand::SetGateAttack, &DynamicsBand::GetGateAttack, 10),
        BandSetting("gateRelease", &DynamicsBand::SetGateRelease, &DynamicsBand::GetGateRelease, 100),
        BandSetting("outputGain", &DynamicsBand::SetOutputGain, &DynamicsBand::GetOutputGain, 0),
        Setting(
            "DynamicsBand peak factorDetection",
            [] {
                // This case is written out because BandSetting makes its band with RMS detection
                // on, while this one has it off.
                return RigOf(Band(false), ThroughBand, &DynamicsBand::SetFactorDetection,
                             &DynamicsBand::GetFactorDetection);
            },
            0.998411f, kBandMemorySeconds),

        CompressorSetting("threshold", &Comp::SetThreshold, &Comp::GetThreshold, -18),
        CompressorSetting("ratio", &Comp::SetRatio, &Comp::GetRatio, 4),
        CompressorSetting("attack", &Comp::SetAttack, &Comp::GetAttack, 10),
        CompressorSetting("release", &Comp::SetRelease, &Comp::GetRelease, 100),
        CompressorSetting("outputGain", &Comp::SetOutputGain, &Comp::GetOutputGain, 0),

        MaximizerSetting(Max::kSoft, "threshold", &Max::SetThreshold, &Max::GetThreshold, -12),
        MaximizerSetting(Max::kSoft, "margin", &Max::SetMargin, &Max::GetMargin, -1),
        MaximizerSetting(Max::kSoft, "ratio", &Max::SetRatio, &Max::GetRatio, 20),
        MaximizerSetting(Max::kSoft, "attack", &Max::SetAttack, &Max::GetAttack, 4),
        MaximizerSetting(Max::kSoft, "release", &Max::SetRelease, &Max::GetRelease, 500),
        MaximizerSetting(Max::kBrickwall, "threshold", &Max::SetThreshold, &Max::GetThreshold, -12),
        MaximizerSetting(Max::kBrickwall, "margin", &Max::SetMargin, &Max::GetMargin, -1),
        MaximizerSetting(Max::kBrickwall, "release", &Max::SetRelease, &Max::GetRelease, 500),
        MaximizerSetting(Max::kDigitalDoubleEnvelope, "threshold", &Max::SetThreshold, &Max::GetThreshold,
                         -12),
        MaximizerSetting(Max::kDigitalDoubleEnvelope, "margin", &Max::SetMargin, &Max::GetMargin, -1),

        PdrSetting("threshold", &PDRLimiter::SetThreshold, -12),
        PdrSetting("behavior", &PDRLimiter::SetBehavior, 0.5f),
        PdrSetting("stereoLinking", &PDRLimiter::SetStereoLinking, 50),

        SimpleSetting("threshold", &SimplePDRLimiter::SetThreshold, -12),
        SimpleSetting("behavior", &SimplePDRLimiter::SetBehavior, 0.5f),

        TubeSetting("threshold", &Tube::SetThreshold, &Tube::GetThreshold, -12),
        TubeSetting("margin", &Tube::SetMargin, &Tube::GetMargin, -1),
        TubeSetting("character", &Tube::SetCharacter, &Tube::GetCharacter, 4),
        TubeSetting("threshold", &Tube::SetThreshold, &Tube::GetThreshold, -12, true),

        EnvelopeSetting("character", &Envelope::SetCharacter, 0.5f),
        EnvelopeSetting("lookAhead", &Envelope::SetLookAhead, 0.002f),
        EnvelopeSetting("releaseTime", &Envelope::SetReleaseTime, 0.1f),
        EnvelopeSetting("releaseWindow", &Envelope::SetReleaseWindow, 0.006f),
        EnvelopeSetting("lookAheadLimit", &Envelope::SetLookAheadLimit, 0.0036742347f, true),
        EnvelopeSetting("releaseWindowLimit", &Envelope::SetReleaseWindowLimit, 0.006f, true),

        DetectorSetting("windowTime", &Detector::SetWindowTime, 0.05f),
        DetectorSetting("hopTime", &Detector::SetHopTime, 0.02f),

        ClipLevellerSetting(IntraClip::kTargetLevelDb, -12),
        ClipLevellerSetting(IntraClip::kBoostRange, 1),
        ClipLevellerSetting(IntraClip::kCompressorOn, 1),
        ClipLevellerSetting(IntraClip::kCompressorThresholdDb, -6),
        ClipLevellerSetting(IntraClip::kGateOn, 1),
        ClipLevellerSetting(IntraClip::kGateMarginDb, 15),
        ClipLevellerSetting(IntraClip::kSlowPeakEnvelope, 0),
        ClipLevellerSetting(IntraClip::kBoostLimit, 45),
    };
    return settings;
}

TEST(DynamicsSettings, ABadValueIsForgottenOnceTheUsualOneIsBack) {
    for (const SettingCase& setting : Settings()) {
        // The envelope follows one channel.
        const SettingStream stream{.sampleRate = kRate,
                                   .channels = setting.name.starts_with("LimEnvelope") ? 1 : 2};
        // An empty report means that no fault was found; otherwise its text is printed with the
        // setting's name and the value.
        for (const float value : kBadSettingValues)
            EXPECT_EQ(SettingFaults(setting, value, stream), "") << setting.name << " = " << value;
    }
}

TEST(DynamicsSettings, ABehaviourBelow0ActsAs0) {
    const Signal input = Programme(2, FramesIn(1.5, kRate), kRate);
    for (const SettingCase& setting : {PdrSetting("behavior", &PDRLimiter::SetBehavior, 0.5f),
                                       SimpleSetting("behavior", &SimplePDRLimiter::SetBehavior, 0.5f)}) {
        // Each run makes a new limiter and sets the value before the first block, so the two runs
        // differ in nothing else and must agree sample for sample. The PDRLimiter factory starts
        // at 0.5, so a setter that merely ignored -1 would play at 0.5 instead of 0.
        const auto played = [&](float behaviour) {
            SettingRig rig = setting.make();
            rig.set(behaviour);
            return RunInBlocks(input, kBlock, rig.process);
        };
        EXPECT_EQ(played(-1), played(0)) << setting.name;
    }
}

}  // namespace
}  // namespace dsp::test
