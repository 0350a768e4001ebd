#include <zerizizerid/dynamics/dynamics_band.h>
#include <zerizizerid/dynamics/single_band_compressor.h>

#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace dsp::test {
namespace {

using dynamics::DynamicsBand;
using dynamics::SingleBandCompressorDSP;

constexpr int kRate = 44100;
constexpr int kBlock = 512;
constexpr std::size_t kBlocksPerHalfSecond = 43;
constexpr std::size_t kChange = kBlocksPerHalfSecond * kBlock;
constexpr std::size_t kRestore = 2 * kChange;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kBadValues[] = {kNaN, kInfinity, -kInfinity, 1e30f, -1e30f, -1};

/// One processor with one of its settings in reach.
struct Rig {
    std::function<void(float** in, float** out, int frames)> process;
    std::function<void(float)> set;
    std::function<float()> get{};  ///< Empty where the processor reports nothing.
};

struct Setting {
    std::string name;
    std::function<Rig()> make;
    float usual;               ///< A value in range, which the setting has at first and goes back to.
    double settleSeconds = 1;  ///< How long the processor may take to forget, once the value is back.
    int channels = 2;
};

template <class T>
using Setter = void (T::*)(float);
template <class T>
using Getter = float (T::*)() const;

template <class T, class Process>
Rig RigOf(std::shared_ptr<T> object, Process process,
          std::type_identity_t<std::function<void(T&, float)>> set, Getter<T> get = nullptr) {
    Rig rig{[=](float** in, float** out, int frames) { process(*object, in, out, frames); },
            [=](float value) { set(*object, value); }};
    if (get) rig.get = [=] { return (*object.*get)(); };
    return rig;
}

// The processors, set up so that each of their stages has work to do on the programme.

// The make-up gain remembers four seconds, and sheds the rounding of a huge reduction on its next lap.
constexpr double kBandMemorySeconds = 8.5;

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

Setting BandSetting(std::string name, Setter<DynamicsBand> set, Getter<DynamicsBand> get, float usual) {
    return {"DynamicsBand " + name, [=] { return RigOf(Band(), ThroughBand, set, get); }, usual,
            kBandMemorySeconds};
}

std::shared_ptr<SingleBandCompressorDSP> Compressor() {
    auto compressor =
        std::make_shared<SingleBandCompressorDSP>(kRate, kivmediatypes::CreateStereoChannelLayout());
    compressor->SetThreshold(-18);
    compressor->SetRatio(4);
    compressor->SetRelease(100);
    compressor->SetAutoMakeupGain(true);
    return compressor;
}

Setting CompressorSetting(std::string name, Setter<SingleBandCompressorDSP> set,
                          Getter<SingleBandCompressorDSP> get, float usual) {
    const auto process = [](SingleBandCompressorDSP& compressor, float** in, float** out, int frames) {
        compressor.Process(in, out, frames, {});
    };
    // The make-up gain remembers two seconds.
    return {"SingleBandCompressorDSP " + name, [=] { return RigOf(Compressor(), process, set, get); }, usual,
            2.5};
}

const std::vector<Setting>& Settings() {
    using Comp = SingleBandCompressorDSP;
    static const std::vector<Setting> settings = {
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
        {"DynamicsBand peak factorDetection",
         [] {
             return RigOf(Band(false), ThroughBand, &DynamicsBand::SetFactorDetection,
                          &DynamicsBand::GetFactorDetection);
         },
         0.998411f, kBandMemorySeconds},

        CompressorSetting("threshold", &Comp::SetThreshold, &Comp::GetThreshold, -18),
        CompressorSetting("ratio", &Comp::SetRatio, &Comp::GetRatio, 4),
        CompressorSetting("attack", &Comp::SetAttack, &Comp::GetAttack, 10),
        CompressorSetting("release", &Comp::SetRelease, &Comp::GetRelease, 100),
        CompressorSetting("outputGain", &Comp::SetOutputGain, &Comp::GetOutputGain, 0),
    };
    return settings;
}

/// The output when the setting takes `value` after half a second, and its usual value again half a second
/// later.
Signal Played(const Setting& setting, float value, const Signal& input) {
    Rig rig = setting.make();
    rig.set(setting.usual);
    std::size_t done = 0;
    return RunInBlocks(input, kBlock, [&](float** in, float** out, int frames) {
        if (done == kChange) {
            rig.set(value);
            if (rig.get && !std::isfinite(value)) {
                EXPECT_EQ(rig.get(), setting.usual) << "refused";
            }
        }
        if (done == kRestore) rig.set(setting.usual);
        rig.process(in, out, frames);
        done += static_cast<std::size_t>(frames);
    });
}

TEST(DynamicsSettings, ABadValueIsForgottenOnceTheUsualOneIsBack) {
    for (const Setting& setting : Settings()) {
        const std::size_t compared = FramesIn(1, kRate);
        const std::size_t frames = kRestore + FramesIn(setting.settleSeconds, kRate) + compared;
        const Signal input = Programme(setting.channels, frames, kRate);
        const Signal clean = Played(setting, setting.usual, input).Slice(frames - compared);
        const double cleanPeak = Peak(clean);
        for (const float value : kBadValues) {
            SCOPED_TRACE(setting.name + " at " + std::to_string(value));
            Signal out;
            EXPECT_NO_THROW(out = Played(setting, value, input));
            EXPECT_TRUE(AllFinite(out));
            EXPECT_LE(MaxDifference(out.Slice(frames - compared), clean), 1e-3 * cleanPeak);
        }
    }
}

}  // namespace
}  // namespace dsp::test
