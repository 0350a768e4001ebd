/*
 * Splits each block into chunks, applies a ramped input gain, and lets each channel build an
 * envelope and deliver its delayed signal under the ceiling. Setters only store values and raise
 * flags; the next Process() or Resume() rebuilds the channels first and configures them second, as
 * new channels come without settings. Between building envelopes and delivering output, the
 * channels can be linked to share one envelope.
 */
#include <zerizizerid/dynamics/hard_limit.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/dynamics/detail/hard_limit/channel.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/format_range.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace dsp {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

using detail::HardLimitChannel;

// Rows hold minimum, maximum and default, in the order of the Parameter enum. The odd bounds of
// the switches put their midpoint at 0.495, so that a refused value turns them off.
constexpr ParameterTable<HardLimit::kNumParameters> kTable{{
    {-100, 0, -0.1f},
    {-100, 50, 0},
    {5, 20, 7},
    {40, 200, 100},
    {-0.5f, 1.49f, 1, ParameterKind::kSwitch},
    {-0.5f, 1.49f, 1, ParameterKind::kSwitch},
    {-0.5f, 1.49f, 0, ParameterKind::kSwitch},
}};

constexpr float kDelaySeconds = 0.02f;

/// ln 0.15, the share of the envelope that is left after the release time.
constexpr double kLogOfReleasedShare = -1.8971199848858813;

}  // namespace

/// The input gain over one call.
struct HardLimit::GainRamp {
    // Stops one step short of the target, where the next call starts: from 1 to 2 over 4 frames
    // gives 1, 1.25, 1.5 and 1.75.
    float At(int frame) const { return start + static_cast<float>(frame) * change / frames; }

    float start;
    float change;
    float frames;
};

HardLimit::HardLimit() : parameters_(kTable) {
    Initialize();
}

HardLimit::HardLimit(const HardLimit& other) = default;
HardLimit& HardLimit::operator=(const HardLimit& other) = default;
HardLimit::~HardLimit() = default;

void HardLimit::SetChannels(int count) {
    if (kFormats.TooManyChannels(count)) return;
    count = std::max(count, 0);
    // Or-ing keeps a pending rebuild pending, even if a later call restores the old count.
    needsInit_ |= std::exchange(numChannels_, count) != count;
}

void HardLimit::SetSampleRate(int rate) {
    if (!kFormats.HasRate(rate)) return;
    needsInit_ |= std::exchange(sampleRate_, rate) != rate;
}

int HardLimit::GetLatency() const {
    return delayFrames_ + (parameters_.IsOn(kOversampledDetection) ? alignmentFrames_ : 0);
}

void HardLimit::SetParameter(int index, float value) {
    parameters_.Set(index, value);
    // Tests the stored value, not the argument, since a value out of bounds has become "off" by
    // now. Switching detection off again leaves kReleaseToCeiling on.
    if (index == kOversampledDetection && parameters_.IsOn(index)) parameters_[kReleaseToCeiling] = 1;
    paramsDirty_ = true;
}

void HardLimit::Resume() {
    Initialize();
    // Must follow Initialize(), which replaces the channels, and precede the loop, which needs the
    // new ceiling.
    InitializeParameters();
    for (HardLimitChannel& channel : channels_)
        channel.StartEnvelopeAt(parameters_.IsOn(kReleaseToCeiling) ? ceiling_ : 1);
    // Starts the first block at its full gain instead of ramping from the last run's.
    currentGain_ = targetGain_;
}

void HardLimit::Process(float** in, float** out, int frames) {
    ProcessChunks(in, out, frames, [this](const float* const* chunk, int count) {
        return ordinary_.Admit(chunk, channels_.size(), static_cast<std::size_t>(count));
    });
}

void detail::ProcessAdmitted(HardLimit& limiter, float** in, float** out, int frames) {
    limiter.ProcessChunks(in, out, frames, [](const float* const* chunk, int) { return chunk; });
}

template <class Admit>
void HardLimit::ProcessChunks(float** in, float** out, int frames, Admit admit) {
    if (needsInit_) Initialize();
    if (paramsDirty_) InitializeParameters();

    const kivaccelerate::DenormalGuard guard;
    // The ramp spans the whole call, so the chunks index it by their position in the block.
    const GainRamp ramp{currentGain_, targetGain_ - currentGain_, static_cast<float>(frames)};
    for (int first = 0, count = 0; first < frames; first += count) {
        count = std::min(frames - first, HardLimitChannel::kMaxFrames);
        for (std::size_t c = 0; c < channels_.size(); ++c) chunkIn_[c] = in[c] + first;
        ProcessChunk(admit(chunkIn_.data(), count), out, first, count, ramp);
    }
    currentGain_ = targetGain_;
}

void HardLimit::Initialize() {
    // The window needs one frame, and must end before the newest.
    delayFrames_ = std::max(static_cast<int>(kDelaySeconds * static_cast<float>(sampleRate_)), 2);
    const HardLimitChannel silent(sampleRate_, delayFrames_, LookAheadFrames());
    alignmentFrames_ = silent.AlignmentFrames();
    channels_.assign(std::max(numChannels_, 0), silent);
    chunkIn_.resize(channels_.size());
    ordinary_.Reserve(channels_.size(), HardLimitChannel::kMaxFrames);
    needsInit_ = false;
    paramsDirty_ = true;
}

void HardLimit::InitializeParameters() {
    ceiling_ = static_cast<float>(DbToGain(double{parameters_[kCeilingDb]}));
    targetGain_ = static_cast<float>(DbToGain(double{parameters_[kInputGainDb]}));
    // 100 ms at 44100 Hz are 4410 frames, so the coefficient is exp(-1.897 / 4410), about 0.99957;
    // applied 4410 times, it leaves 0.15.
    const double releaseFrames = static_cast<float>(sampleRate_) * parameters_[kReleaseMs] / 1000.0;
    const detail::LookAheadEnvelope::Settings settings{
        .lookAheadFrames = LookAheadFrames(),
        .ceiling = ceiling_,
        .releaseCoefficient = static_cast<float>(std::exp(kLogOfReleasedShare / releaseFrames)),
        .releaseToCeiling = parameters_.IsOn(kReleaseToCeiling),
    };
    for (HardLimitChannel& channel : channels_)
        channel.Configure(settings, parameters_.IsOn(kOversampledDetection));
    paramsDirty_ = false;
}

int HardLimit::LookAheadFrames() const {
    // Needs `delayFrames_` to be set, and at least 2 for the bounds to be in order. At 44100 Hz, 7
    // ms give 309 frames, while 20 ms give 882 and are cut to 881.
    return std::clamp(RoundHalfUp(static_cast<float>(sampleRate_) * parameters_[kLookAheadMs] / 1000), 1,
                      delayFrames_ - 1);
}

void HardLimit::ProcessChunk(const float* const* in, float** out, int first, int frames,
                             const GainRamp& ramp) {
    std::array<float, HardLimitChannel::kMaxFrames> inputGains;
    for (int i = 0; i < frames; ++i) inputGains[i] = ramp.At(first + i);

    // All channels take their input before any delivers: linking needs every envelope, and `out`
    // may be the input buffers.
    for (HardLimitChannel& channel : channels_) channel.Take(*in++, inputGains.data(), frames);
    if (parameters_.IsOn(kLinkChannels)) LinkEnvelopes(frames);
    for (HardLimitChannel& channel : channels_) channel.Deliver(ceiling_, *out++ + first, frames);
}

void HardLimit::LinkEnvelopes(int frames) {
    // Gathers the frame-by-frame maximum in channel 0, then copies it back: envelopes of 1 and 2
    // both become 2. With fewer than two channels neither loop runs.
    for (std::size_t c = 1; c < channels_.size(); ++c)
        kivaccelerate::utility::Maximum_InPlace(frames, channels_[c].Envelope(), channels_[0].Envelope());
    for (std::size_t c = 1; c < channels_.size(); ++c)
        kivaccelerate::utility::Copy(frames, channels_[0].Envelope(), channels_[c].Envelope());
}

}  // namespace dsp
