/*
 * Builds a reverb for each channel on demand and mixes it with the dry input. Setters store values
 * and raise flags; Process() then rebuilds the banks or recomputes gains and filters as the flags
 * ask, and runs the audio in chunks of up to 256 frames. In each chunk all channels are
 * reverberated before the first Mix(), because an output can take the wet signal of every channel.
 * The banks work in one shared block of delay memory, so the channels and that block are built and
 * dropped together.
 */
#include <zerizizerid/reverb/studio_verb.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/filters/iir_cascade.h>
#include <zerizizerid/reverb/detail/studio_verb_banks.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace dsp {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

namespace vec = kivaccelerate::utility;

// One row for each Parameter, in the order of the enum: minimum, maximum, default.
constexpr ParameterTable<StudioVerb::kParameterCount> kParameters{{
    {20, 4000, 880},
    {20, 20000, 13800},
    {1, 100, 70},
    {0, 100, 25},
    {0, 100, 50},
    {0, 100, 50},
    {200, 10000, 2500},
    {0, 100, 52},
    {0, 100, 50},
    {0, 100, 75},
    {0, 100, 25},
    {-0.5f, 1.49f, 0},
    {0, 0, 0},
}};

constexpr float kInputGain = 0.015f;
constexpr float kMaxDamping = 0.4f;
constexpr float kLeastAllPassGain = 0.3f;
constexpr float kAllPassGainSpan = 0.4f;
constexpr std::size_t kChunkFrames = 256;

/// Rises with the logarithm of the decay time. A smaller room has shorter loops, and so needs more.
float CombFeedback(double decayMs, double roomSize) {
    constexpr double kLog10Of200 = 2.3010299956639813;
    constexpr double kLog10Of50 = 1.6989700043360187;
    constexpr float kMaxFeedback = 0.98f;
    // At the defaults, 2500 * (2 - 0.7) - 100 = 3150 lies 1.197 decades above 200, which gives
    // 0.28 + 0.7 * 1.197 / 1.699 = 0.773. Within the parameter bounds the logarithm's argument is
    // at least 100. The longest decay in the smallest room would come to about 1.10, so there the
    // cap applies.
    const double decades = std::log10(decayMs * (2 - roomSize / 100) - 100) - kLog10Of200;
    return std::min(static_cast<float>(0.28 + 0.7 * decades / kLog10Of50), kMaxFeedback);
}

void DesignCut(IIRCascade& filter, int type, double hz, int sampleRate) {
    DesignIIRCascade(&filter, 0.25, 0, type, 2);
    SetIIRCascadeCutoff(&filter, hz / sampleRate, 0, false, 0);
}

}  // namespace

struct StudioVerb::Channel {
    IIRCascade lowPass;
    IIRCascade highPass;
    StudioVerbCombBank combs;
    StudioVerbAllPassBank allPasses;
    std::array<float, kChunkFrames> wet;
    std::array<float, kChunkFrames> admitted;  ///< A chunk of input that held a bad sample, with it as 0.
    const float* dry = nullptr;                ///< The chunk of input in hand.

    void Admit(const float* in, std::size_t frames) {
        dry = dsp::detail::AdmitIntoOutput({in, frames}, admitted.data());
    }

    void Reverberate(const float* in, std::size_t frames, float tapMix) {
        std::array<float, kChunkFrames> taps;
        std::copy_n(in, frames, wet.begin());
        dsp::detail::ProcessAdmitted(lowPass, wet.data(), static_cast<int>(frames), 1);
        dsp::detail::ProcessAdmitted(highPass, wet.data(), static_cast<int>(frames), 1);
        vec::MulConstant_InPlace(frames, wet.data(), kInputGain);
        combs.Process({wet.data(), frames});
        allPasses.Process({wet.data(), frames}, taps.data());
        // Blends the all-passes' output with their taps. SetRuntimeParams() divides the setting by
        // 200, so the default of 50 gives shares of 0.75 and 0.25, and 100 gives an even mix.
        vec::MulConstant_InPlace(frames, wet.data(), 1 - tapMix);
        vec::AddProductConstant(frames, taps.data(), wet.data(), tapMix);
    }
};

StudioVerb::StudioVerb() : parameters_(kParameters) {}

StudioVerb::~StudioVerb() = default;

// Leaves the channels empty and the flags at their initial values, so the copy builds its own
// banks before it first processes.
StudioVerb::StudioVerb(const StudioVerb& other)
    : channelCount_(other.channelCount_), sampleRate_(other.sampleRate_), parameters_(other.parameters_) {}

StudioVerb& StudioVerb::operator=(const StudioVerb& other) {
    if (this == &other) return *this;
    Deinitialize();
    channelCount_ = other.channelCount_;
    sampleRate_ = other.sampleRate_;
    parameters_ = other.parameters_;
    return *this;
}

void StudioVerb::SetChannels(int channels) {
    if (kFormats.TooManyChannels(channels)) return;
    channels = std::max(channels, 0);
    if (channels == channelCount_) return;
    Deinitialize();
    channelCount_ = channels;
}

void StudioVerb::SetSampleRate(int sampleRate) {
    if (!kFormats.HasRate(sampleRate)) return;
    if (sampleRate == sampleRate_) return;
    Deinitialize();
    sampleRate_ = sampleRate;
}

void StudioVerb::SetParameter(int index, float value) {
    if (!parameters_.Set(index, value)) return;
    // The banks take both sizes in Init(), so a change needs a rebuild. Flags are only added to
    // here, so several changes before the next Process() all take effect.
    needsInitialization_ |= index == kRoomSize || index == kAllPassSize;
    redesignHighPass_ |= index == kLowCut;
    redesignLowPass_ |= index == kHighCut;
    runtimeDirty_ = true;
}

void StudioVerb::Resume() {
    SetParameter(kRunning, 1);
    Initialize();
}

void StudioVerb::Suspend() {
    SetParameter(kRunning, 0);
}

// The order matters: the banks need Init() before AssignLines() asks them for their lengths. The
// filters are new, so both designs are forced. needsInitialization_ is cleared last, so if an
// allocation throws, the next Process() builds again.
void StudioVerb::Initialize() {
    Deinitialize();
    channels_.resize(std::max(channelCount_, 0));
    for (int c = 0; c < channelCount_; ++c) {
        channels_[c].combs.Init(StudioVerbCombBank::kMaxCount, c, parameters_[kRoomSize], sampleRate_);
        channels_[c].allPasses.Init(StudioVerbAllPassBank::kMaxCount, c, parameters_[kAllPassSize],
                                    sampleRate_);
    }
    redesignLowPass_ = redesignHighPass_ = true;
    SetRuntimeParams();
    AssignLines();
    needsInitialization_ = false;
}

void StudioVerb::Deinitialize() {
    // Assigns new vectors because clear() would keep the capacity. Both go together, since the
    // banks use lines inside delayMemory_.
    channels_ = std::vector<Channel>();
    delayMemory_ = std::vector<float>();
    needsInitialization_ = true;
}

void StudioVerb::AssignLines() {
    std::size_t total = 0;
    for (const Channel& channel : channels_)
        total += channel.combs.GetTotalLength() + channel.allPasses.GetTotalLength();
    // Sized once, before any pointer into it is handed out, since later growth would move the
    // lines.
    delayMemory_.assign(total, 0.0f);

    float* next = delayMemory_.data();
    const auto assign = [&next](auto& bank) {
        bank.AssignLines(next);
        next += bank.GetTotalLength();
    };
    for (Channel& channel : channels_) assign(channel.combs);
    for (Channel& channel : channels_) assign(channel.allPasses);
}

void StudioVerb::SetRuntimeParams() {
    // The defaults give a wet gain of 1.25 and a separation of 0.125, so the direct gain is 0.781
    // and the cross gain 0.469. At full width the cross gain is 0.
    const float wetGain = parameters_[kWetLevel] / 20;
    const double separation = parameters_[kWidth] / 200.0;
    gains_ = {.dry = parameters_[kDryLevel] / 100,
              .direct = static_cast<float>((0.5 + separation) * wetGain),
              .cross = static_cast<float>((0.5 - separation) * wetGain),
              .tap = parameters_[kTapBlend] / 200};

    const float damping = parameters_[kDampingHF] * kMaxDamping / 100;
    const float feedback = CombFeedback(parameters_[kDecayTime], parameters_[kRoomSize]);
    for (Channel& channel : channels_) {
        channel.combs.SetParams(feedback, damping, 1 - damping);
        // Runs from 0.3 to 0.7; the default diffusion of 52 gives 0.508.
        channel.allPasses.SetGain(kAllPassGainSpan * parameters_[kDiffusion] / 100 + kLeastAllPassGain);
        if (redesignLowPass_)
            DesignCut(channel.lowPass, kIIRCascadeLowpass, parameters_[kHighCut], sampleRate_);
        if (redesignHighPass_)
            DesignCut(channel.highPass, kIIRCascadeHighpass, parameters_[kLowCut], sampleRate_);
    }
    redesignLowPass_ = redesignHighPass_ = runtimeDirty_ = false;
}

void StudioVerb::Process(float** in, float** out, int frames) {
    // Initialize() applies the parameters itself and clears runtimeDirty_, so the next line then
    // does nothing.
    if (needsInitialization_) Initialize();
    if (runtimeDirty_) SetRuntimeParams();

    const kivaccelerate::DenormalGuard guard;
    // A negative count becomes 0 before it turns unsigned.
    const std::size_t total = std::max(frames, 0);
    for (std::size_t first = 0; first < total; first += kChunkFrames) {
        const std::size_t count = std::min(kChunkFrames, total - first);
        for (std::size_t c = 0; c < channels_.size(); ++c) {
            channels_[c].Admit(in[c] + first, count);
            channels_[c].Reverberate(channels_[c].dry, count, gains_.tap);
        }
        for (std::size_t c = 0; c < channels_.size(); ++c) Mix(c, channels_[c].dry, out[c] + first, count);
    }
}

void StudioVerb::Mix(std::size_t channel, const float* dry, float* out, std::size_t frames) const {
    std::array<float, kChunkFrames> others;
    std::fill_n(others.begin(), frames, 0.0f);
    for (std::size_t c = 0; c < channels_.size(); ++c)
        if (c != channel) vec::Add_InPlace(frames, channels_[c].wet.data(), others.data());

    // Has to come first: it overwrites the output, which may be the very memory that `dry` points
    // to, and the next two calls add to it.
    vec::MulConstant(frames, dry, out, gains_.dry);
    vec::AddProductConstant(frames, channels_[channel].wet.data(), out, gains_.direct);
    vec::AddProductConstant(frames, others.data(), out, gains_.cross);
}

}  // namespace dsp
