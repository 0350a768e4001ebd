/*
 * Runs a gate, a compressor and a limiter from one shared level per frame, and applies their
 * combined gain to every channel. Process() splits a block into chunks; each goes through level
 * detection, the two gain computers, make-up and output gain, then the delay and scaling. The
 * envelopes and gains live in state_ and carry over between chunks. Settings take effect through
 * UpdateAllFactors(), which derives the knees, ballistics and gains that the chunk code reads.
 */
#include <zerizizerid/dynamics/dynamics_band.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/dynamics/detail/setting_spans.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/rounding.h>

#include <utility>

namespace dsp::dynamics {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

using detail::Chunk;
using detail::ChunkValues;
using detail::Knee;

constexpr float kDelaySeconds = 0.001f;
constexpr float kMakeupSeconds = 4;

/// The RMS is averaged over this share of the compressor's faster time.
constexpr float kRmsTimeShare = 0.125f;

/// -30 dB. Making up for a fully closed gate would blast the signal that opens it.
constexpr float kLowestMadeUpGateGain = 0.031622777f;

/// -240 dB, beyond any reduction of the compressor's ranges. The square of its inverse, summed over the
/// make-up's four seconds, is still a finite float.
constexpr float kLowestMadeUpCompressorGain = 1e-12f;

/// 120 dB, beyond what the gate's ranges can raise a signal by. A ratio below 1 raises it without end as the
/// level falls.
constexpr float kLoudestGateGain = 1e6f;

constexpr float kOffset = 1e-10f;
constexpr std::uint8_t kOffsetHalfPeriod = 128;

}  // namespace

DynamicsBand::DynamicsBand(float sampleRate, const kivmediatypes::AudioChannelLayout& layout)
    : sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      layout_(kFormats.LayoutOrNone(layout)) {
    SetAudioConfig();
}

DynamicsBand::DynamicsBand(const DynamicsBand& other) = default;
DynamicsBand& DynamicsBand::operator=(const DynamicsBand& other) = default;
DynamicsBand::~DynamicsBand() = default;

void DynamicsBand::SetSampleRate(float sampleRate) {
    // A rate outside the supported formats is ignored. Setting the present rate again does
    // nothing, while a new one clears the signal history through SetAudioConfig().
    if (!kFormats.HasRate(sampleRate)) return;
    if (std::exchange(sampleRate_, sampleRate) != sampleRate) SetAudioConfig();
}

void DynamicsBand::SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout) {
    if (kFormats.TooManyChannels(layout.size()) || layout == layout_) return;
    layout_ = layout;
    SetAudioConfig();
}

unsigned DynamicsBand::GetSystemDelay() const {
    return path_.Latency();
}

void DynamicsBand::GetLevels(kivcore::utility::SmallBlockAllocator::vector<float>& levels) {
    path_.TakeMeters(levels);
}

float DynamicsBand::GetGainReduction() {
    // Reading starts a new measurement, so this is the smallest gain since the last call, as a
    // factor and not in dB. It leaves out the gate, the make-up and the output gain.
    return std::exchange(state_.minCompGain, 1.0f);
}

void DynamicsBand::Reset() {
    state_ = {};
    path_.ClearLines();
    path_.ClearMeters();
    squaredReductions_.Clear();
}

void DynamicsBand::Process(unsigned frames, float* const* in, float* const* out,
                           const ChannelFlags& inSilence, ChannelFlags& outSilence) {
    // The envelopes and gains decay towards their targets by repeated multiplication, which would
    // otherwise run into slow denormal numbers in long silences.
    const kivaccelerate::DenormalGuard guard;
    if (!layout_.empty())
        Chunk{in, out, inSilence, frames}.Split(
            [this](const Chunk& chunk) { ProcessChunk(path_.Admit(chunk)); });
    outSilence = inSilence;
}

void DynamicsBand::ProcessInPlace(unsigned frames, float* const* buffers, const ChannelFlags& inSilence,
                                  ChannelFlags& outSilence) {
    Process(frames, buffers, buffers, inSilence, outSilence);
}

void DynamicsBand::SetOutputGain(float dB) {
    if (dsp::detail::TakeGainDb(outputGainDb_, dB)) UpdateAllFactors();
}

void DynamicsBand::SetFactorDetection(float factor) {
    // The peak envelope is multiplied by this in each frame without a new peak, so a factor above
    // 1 would make it grow without end.
    dsp::detail::TakeAtMost(detectionFactor_, factor, 1);
}

void DynamicsBand::Change(float& parameter, float value) {
    if (dsp::detail::TakeFinite(parameter, value)) UpdateAllFactors();
}

void DynamicsBand::SetAudioConfig() {
    path_.Resize(layout_.size(), RoundHalfAway<unsigned>(kDelaySeconds * sampleRate_));
    squaredReductions_.Resize(SaturatingCast<unsigned>(kMakeupSeconds * sampleRate_));
    // Replaces a factor given to SetFactorDetection(), which therefore lasts only until the next
    // change of rate or layout.
    detectionFactor_ = detail::PeakDecayFactor(sampleRate_);
    UpdateAllFactors();
    Reset();
}

void DynamicsBand::UpdateAllFactors() {
    for (Section* section : {&compressor_, &limiter_, &gate_}) {
        // The exponent is the slope of output over input in dB, less 1. A compressor ratio of 4
        // gives -0.75, so a level 12 dB above the threshold is cut by 9 dB and ends 3 dB above. A
        // gate ratio of 2 gives 1, so a level 10 dB below is lowered by another 10 dB.
        const float slope = section == &gate_ ? section->ratio : 1 / section->ratio;
        section->knee = {DbToGain(section->thresholdDb), slope - 1};
        section->ballistics = {section->attackMs, section->releaseMs, sampleRate_};
    }
    // The compressor's gain at the limiter's threshold. The limiter's gains are multiplied by it,
    // so the curve has no jump where the limiter takes over. With thresholds of -20 and -8 dB and
    // a ratio of 4 it is -9 dB. Both knees must be up to date, so this follows the loop.
    maxCompGain_ = std::pow(limiter_.knee.threshold / compressor_.knee.threshold, compressor_.knee.exponent);
    rmsAveraging_ = {std::min(compressor_.attackMs, compressor_.releaseMs) * kRmsTimeShare, sampleRate_};
    outputGain_ = DbToGain(outputGainDb_);
}

void DynamicsBand::ProcessChunk(const Chunk& chunk) {
    ChunkValues levels, gateGains, gains;
    DetectLevels(chunk, levels);
    ComputeGateGains({levels.data(), chunk.frames}, gateGains);
    // The compressor sees the same levels as the gate, not the gated signal, so neither gain
    // influences the other's detection.
    ComputeCompressorGains({levels.data(), chunk.frames}, gains);
    CombineGains({gateGains.data(), chunk.frames}, gains);
    path_.DelayAndScale(chunk, gains);
    // Comes after the scaling, so the offset keeps its size however far the gains fall.
    AddOffset(chunk);
}

void DynamicsBand::DetectLevels(const Chunk& chunk, ChunkValues& levels) {
    const std::span values{levels.data(), chunk.frames};
    path_.MeasurePeaks(chunk, levels);
    if (rmsDetection_) {
        path_.MeasureMeanSquares(chunk, levels);
        for (float& value : values)
            value = state_.meanSquare = rmsAveraging_.Toward(value, state_.meanSquare);
        // Back from power to amplitude, so that the same thresholds serve both kinds of detection.
        // The stored meanSquare stays a power.
        kivaccelerate::utility::Sqrt(chunk.frames, levels.data(), levels.data());
    } else {
        float& envelope = state_.peakEnvelope;
        // Jumps to a higher peak at once and decays otherwise: with a factor of 0.5, the peaks 1,
        // 0.2, 0.2 give 1, 0.5, 0.25.
        for (float& value : values) value = envelope = value > envelope ? value : envelope * detectionFactor_;
    }
    // Only the levels are raised, not the stored envelope. At a gate ratio below 1 the exponent is
    // negative, and a level of 0 would mean an infinite gain.
    kivaccelerate::utility::Threshold_LT_InPlace(chunk.frames, levels.data(), detail::kLevelFloor);
}

void DynamicsBand::ComputeGateGains(std::span<const float> levels, ChunkValues& gains) {
    const auto& [opening, closing, smoothing] = gate_.ballistics;
    float& gain = state_.gateGain;
    gate_.knee.GainsFor(levels, Knee::kBelow, gains.data());
    kivaccelerate::utility::Threshold_GT_InPlace(levels.size(), gains.data(), kLoudestGateGain);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Up to the threshold the gain follows the knee with the closing time; above it, it
        // returns to 1 with the opening time and then rests there.
        if (levels[i] <= gate_.knee.threshold)
            gain = closing.Toward(gains[i], gain);
        else if (gain != 1)
            gain = opening.TowardUnity(gain);
        if (autoSmoothing_) state_.smoothedGateGain = smoothing.Toward(gain, state_.smoothedGateGain);
        gains[i] = autoSmoothing_ ? state_.smoothedGateGain : gain;
    }
}

void DynamicsBand::ComputeCompressorGains(std::span<const float> levels, ChunkValues& gains) {
    ChunkValues limiterGains;
    float& gain = state_.compGain;
    compressor_.knee.GainsFor(levels, Knee::kAbove, gains.data());
    limiter_.knee.GainsFor(levels, Knee::kAbove, limiterGains.data());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Both branches continue from the same gain, so crossing the limiter's threshold changes
        // the target and the speed but does not make the gain jump.
        gain = levels[i] >= limiter_.knee.threshold
                   ? limiter_.ballistics.Compress(limiterGains[i] * maxCompGain_, gain)
                   : compressor_.ballistics.Compress(gains[i], gain);
        if (autoSmoothing_)
            state_.smoothedCompGain = compressor_.ballistics.smoothing.Toward(gain, state_.smoothedCompGain);
        gains[i] = autoSmoothing_ ? state_.smoothedCompGain : gain;
        state_.minCompGain = std::min(state_.minCompGain, gains[i]);
    }
}

/// Turns the compressor's gains into those of the whole band.
void DynamicsBand::CombineGains(std::span<const float> gateGains, ChunkValues& gains) {
    const auto length = static_cast<float>(squaredReductions_.Length());
    for (std::size_t i = 0; i < gateGains.size(); ++i) {
        // The floors apply only to the reduction that is made up for. The gate's own gain is used
        // in full below, so a closed gate still silences the signal.
        const float reduction = 1 / (std::max(gateGains[i], kLowestMadeUpGateGain) *
                                     std::max(gains[i], kLowestMadeUpCompressorGain));
        // The sum is kept up even while make-up is off, so switching it on finds the recent
        // history in place.
        const float sum = squaredReductions_.Add(reduction * reduction);
        // The RMS of the reductions over the window: a gain held at 0.5 throughout gives
        // reductions of 2, squares of 4 and a make-up of 2, which restores the level.
        const float makeup = autoMakeupGain_ ? std::sqrt(sum / length) : 1;
        gains[i] = gateGains[i] * gains[i] * makeup * outputGain_;
    }
}

void DynamicsBand::AddOffset(const Chunk& chunk) {
    ChunkValues offsets;
    // The counter is part of state_, so the square wave goes on across chunks. The sign alternates
    // evenly only if the counter wraps at 256, as an 8-bit one does.
    for (std::size_t i = 0; i < chunk.frames; ++i)
        offsets[i] = state_.offsetCounter++ < kOffsetHalfPeriod ? kOffset : -kOffset;
    // Silent channels are left alone because Process() passes the silence flags on unchanged, and
    // an offset would make them untrue.
    for (std::size_t c = 0; c < layout_.size(); ++c)
        if (!chunk.IsSilent(c))
            kivaccelerate::utility::Add_InPlace(chunk.frames, offsets.data(), chunk.Out(c).data());
}

}  // namespace dsp::dynamics
