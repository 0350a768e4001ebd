/*
 * Turns the peak level of all channels into one gain curve and multiplies it into the delayed
 * signal, chunk by chunk. A single buffer carries the curve: measured peaks become a decaying
 * envelope, then target gains, then smoothed gains with make-up and output gain, each stage
 * overwriting the last, so their order matters. The state and the make-up history carry over from
 * chunk to chunk. Setters store the plain parameters and renew the derived factors at once.
 */
#include <zerizizerid/dynamics/single_band_compressor.h>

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

namespace kernels = kivaccelerate::utility;
using detail::Chunk;

constexpr float kDelaySeconds = 0.001f;
constexpr float kMakeupSeconds = 2;

/// An envelope below this snaps to 0.
constexpr float kNegligiblePeak = 1e-15f;

/// -400 dB.
constexpr float kSmallestGain = 1e-20f;

}  // namespace

SingleBandCompressorDSP::SingleBandCompressorDSP(float sampleRate,
                                                 const kivmediatypes::AudioChannelLayout& layout)
    : sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      layout_(kFormats.LayoutOrNone(layout)) {
    SetAudioConfig();
}

SingleBandCompressorDSP::~SingleBandCompressorDSP() = default;

void SingleBandCompressorDSP::SetSampleRate(float sampleRate) {
    if (!kFormats.HasRate(sampleRate)) return;
    // The exchange stores the new rate and yields the old one, so setting the current rate again
    // resizes nothing.
    if (std::exchange(sampleRate_, sampleRate) != sampleRate) SetAudioConfig();
}

void SingleBandCompressorDSP::SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout) {
    if (kFormats.TooManyChannels(layout.size())) return;
    layout_ = layout;
    SetAudioConfig();
}

unsigned SingleBandCompressorDSP::GetLatency() const {
    return path_.Latency();
}

void SingleBandCompressorDSP::GetLevels(kivcore::utility::SmallBlockAllocator::vector<float>& levels) {
    path_.TakeMeters(levels);
}

float SingleBandCompressorDSP::GetGainReduction() {
    // Reading restarts the minimum at 1, from which FollowTargets() can only lower it.
    return std::exchange(state_.minGain, 1.0f);
}

void SingleBandCompressorDSP::Reset() {
    state_ = {};
    path_.ClearLines();
    path_.ClearMeters();
    reductionsDb_.Clear();
}

void SingleBandCompressorDSP::Process(float** in, float** out, int frames,
                                      const kivcore::utility::ChannelFlags& silence) {
    // This must precede the cast below, which would turn a negative count into a huge size.
    if (frames < 1 || layout_.empty()) return;
    const kivaccelerate::DenormalGuard guard;
    Chunk{in, out, silence, static_cast<std::size_t>(frames)}.Split(
        [this](const Chunk& chunk) { ProcessChunk(path_.Admit(chunk)); });
}

void SingleBandCompressorDSP::SetOutputGain(float dB) {
    if (dsp::detail::TakeGainDb(outputGainDb_, dB)) UpdateAllFactors();
}

void SingleBandCompressorDSP::Change(float& parameter, float value) {
    if (dsp::detail::TakeFinite(parameter, value)) UpdateAllFactors();
}

void SingleBandCompressorDSP::SetAudioConfig() {
    // Both lengths follow the rate: at 48000 Hz the make-up history holds 2 * 48000 = 96000
    // entries, one for each frame.
    path_.Resize(layout_.size(), SaturatingCast<unsigned>(kDelaySeconds * sampleRate_));
    reductionsDb_.Resize(SaturatingCast<unsigned>(kMakeupSeconds * sampleRate_));
    detectionFactor_ = detail::PeakDecayFactor(sampleRate_);
    UpdateAllFactors();
}

void SingleBandCompressorDSP::UpdateAllFactors() {
    // A ratio of 4 gives 1/4 - 1 = -0.75: a peak 12 dB above the threshold is turned down by 9 dB,
    // which leaves 3. A ratio of 1 gives 0, no reduction.
    knee_ = {DbToGain(thresholdDb_), 1 / ratio_ - 1};
    ballistics_ = {attackMs_, releaseMs_, sampleRate_};
    outputGain_ = DbToGain(outputGainDb_);
}

void SingleBandCompressorDSP::ProcessChunk(const Chunk& chunk) {
    detail::ChunkValues values;
    const std::span curve{values.data(), chunk.frames};
    path_.MeasurePeaks(chunk, values);
    FollowPeaks(curve);
    knee_.GainsFor(curve, detail::Knee::kAbove, curve.data());
    FollowTargets(curve);
    // Make-up comes before the output gain; otherwise the history would take that gain for
    // reduction and work against it.
    if (autoMakeupGain_) ApplyMakeup(curve);
    kernels::MulConstant_InPlace(curve.size(), curve.data(), outputGain_);
    path_.DelayAndScale(chunk, values);
}

void SingleBandCompressorDSP::FollowPeaks(std::span<float> peaks) {
    const float decay = detectionFactor_;
    float envelope = state_.peakEnvelope;
    for (float& peak : peaks) {
        // The envelope rises at once and falls by a constant factor: with a factor of 0.5, peaks
        // of 1, 0, 0 give 1, 0.5, 0.25.
        if (peak > envelope)
            envelope = peak;
        else
            envelope = envelope < kNegligiblePeak ? 0 : envelope * decay;
        // The floor goes into the curve alone, so the stored envelope can still reach 0.
        peak = std::max(envelope, detail::kLevelFloor);
    }
    state_.peakEnvelope = envelope;
}

void SingleBandCompressorDSP::FollowTargets(std::span<float> gains) {
    const detail::Ballistics ballistics = ballistics_;
    CompressorState state = state_;
    for (float& gain : gains) {
        // Compress() continues from its own last result, not from the smoothed gain; only the
        // smoothed one reaches the curve and the meter.
        state.gain = ballistics.Compress(gain, state.gain);
        gain = state.smoothedGain = ballistics.smoothing.Toward(state.gain, state.smoothedGain);
        state.minGain = std::min(state.minGain, gain);
    }
    state_ = state;
}

void SingleBandCompressorDSP::ApplyMakeup(std::span<float> gains) {
    detail::ChunkValues values;
    const std::span makeup{values.data(), gains.size()};
    // The logarithm of 0 is minus infinity, and such an entry would spoil the running sum.
    std::ranges::transform(gains, makeup.begin(), [](float gain) { return std::max(gain, kSmallestGain); });
    kernels::Ln(makeup.size(), makeup.data(), makeup.data());

    const float meanScale = 1 / static_cast<float>(reductionsDb_.Length());
    // The sum is divided by the full length even while the history fills, so make-up fades in: a
    // steady reduction of 6 dB gets 3 dB back after one second and 6 dB after two.
    for (float& value : makeup) value = reductionsDb_.Add(-kDbPerNeper * value) * kNepersPerDb * meanScale;

    kernels::Exp(makeup.size(), makeup.data(), makeup.data());
    kernels::Mul_InPlace(makeup.size(), makeup.data(), gains.data());
}

}  // namespace dsp::dynamics
