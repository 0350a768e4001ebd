/*
 * Limits peaks on a delayed copy of the signal, in pieces that fit the buffers. Each piece enters
 * the delay line, the level map is built ahead of the output position by the envelopes' latency,
 * and the envelopes turn it into reductions in dB. These become gains for the oldest frames, which
 * are clamped to the threshold and shifted out. SetMode() reserves for the longest delay, and
 * initInputDly() sets the one in use and clears the history.
 */
#include <zerizizerid/dynamics/pdr_limiter.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/dynamics/detail/limiter_math.h>
#include <zerizizerid/dynamics/detail/setting_spans.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/detail/pieces.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace dsp {
namespace {

namespace vec = kivaccelerate::utility;

constexpr float kLongestLookAheadSeconds = 0.0036742347f;  // That of behaviour 1.5.
constexpr float kReleaseWindowSeconds = 0.006f;

/// The envelopes take no more than the longest in any case, and this keeps a huge behaviour finite.
float LookAheadSeconds(float behavior) {
    // A behaviour of 1 gives 2 ms, and 1.5 gives the cap of about 3.67 ms.
    return std::min(0.002f * behavior * std::sqrt(behavior), kLongestLookAheadSeconds);
}

float ReleaseSeconds(float behavior) {
    // A behaviour of 0 gives 50 ms, 0.6 gives 100 ms and 1.5 about 129 ms. The argument must not
    // be negative, because of the root.
    return 0.05f + 0.05f * std::sqrt(behavior / 0.6f);
}

}  // namespace

PDRLimiter::PDRLimiter() = default;
PDRLimiter::~PDRLimiter() = default;

void PDRLimiter::SetMode(int numChannels, int sampleRate, int maxBlockSize) {
    if (!detail::kPdrLimiterFormats.Has(numChannels, sampleRate, maxBlockSize)) return;
    AudioProcessor::SetMode(numChannels, sampleRate, maxBlockSize);
    const int largest = PieceFrames();
    const auto rate = static_cast<float>(sampleRate);
    transients_.SetMode(numChannels, rate, largest);
    levelMap_.SetMode(numChannels, sampleRate, largest);
    envelopes_.resize(static_cast<std::size_t>(numChannels));
    for (LimEnvelope& envelope : envelopes_) {
        envelope.StartNewStream(rate, static_cast<unsigned>(largest));
        // Every envelope is held to the longest look-ahead, so that SetBehavior() can change the
        // curve without changing the latency, and the first envelope's latency can stand for all.
        envelope.ConstrainLatency(kLongestLookAheadSeconds, kReleaseWindowSeconds);
    }
    blend_.assign(static_cast<std::size_t>(largest), 0.0f);
    gain_.resize(static_cast<std::size_t>(largest));
    blockReductionsDb_.resize(envelopes_.size());
    if (!IsConfigured()) return;

    // The room covers the longest delay that the two Enable setters can ask for, plus one piece,
    // so that switching them later need not allocate.
    const std::size_t longestDelay = envelopes_.front().GetLatency() + transients_.LookAhead() +
                                     detail::LevelMap::LookAhead({.analogDetection = true});
    delayLine_.ReserveMemory(numChannels, largest + static_cast<int>(longestDelay));
    initInputDly();
}

void PDRLimiter::initInputDly() {
    if (!IsConfigured()) return;
    for (LimEnvelope& envelope : envelopes_) envelope.EnableDoubleCurve(doubleEnvelope_ && blendMatters_);
    // The transient look-ahead counts whenever the double envelope is on, even if blendMatters_ is
    // off and the detector is spared; the output is then merely later.
    const std::size_t delay = envelopes_.front().GetLatency() + detail::LevelMap::LookAhead(detection_) +
                              (doubleEnvelope_ ? transients_.LookAhead() : 0);
    delayLine_.SetTailMode(GetNumChannels(), GetSamplingRate(), PieceFrames(), static_cast<int>(delay), true);
    Reset();
}

void PDRLimiter::Reset() {
    if (!IsConfigured()) return;
    delayLine_.Reset();
    transients_.Reset();
    levelMap_.Reset();
    for (LimEnvelope& envelope : envelopes_) envelope.Reset();
    std::ranges::fill(blockReductionsDb_, 0.0f);
}

void PDRLimiter::SetThreshold(float thresholdDb) {
    detail::TakeThresholdDb(detection_.thresholdDb, thresholdDb);
}

void PDRLimiter::SetBehavior(float behavior) {
    if (!std::isfinite(behavior)) return;
    behavior = std::max(behavior, 0.0f);
    for (LimEnvelope& envelope : envelopes_) {
        envelope.SetMode(LookAheadSeconds(behavior), ReleaseSeconds(behavior), kReleaseWindowSeconds);
        envelope.SetCharacter(behavior);
    }
}

void PDRLimiter::EnableAnalogDetection(bool enable) {
    detection_.analogDetection = enable;
    initInputDly();
}

void PDRLimiter::EnableDoubleEnvelope(bool enable) {
    doubleEnvelope_ = enable;
    initInputDly();
}

void PDRLimiter::SetStereoLinking(float percent) {
    constexpr float kFullLinkTolerance = 0.01f;
    if (!std::isfinite(percent)) return;
    detection_.linking = percent * 0.01f;
    // Within 0.01 of 100 a single row serves all channels: 99.995 qualifies and 99.9 does not. The
    // other envelopes stand still meanwhile, so without the Reset() below they would resume from
    // an old history.
    detection_.fullyLinked = std::abs(percent - 100) < kFullLinkTolerance;
    Reset();
}

float PDRLimiter::GetBlockGainReduction(int channel) const {
    assert(channel >= 0 && channel < GetNumChannels());
    return blockReductionsDb_[detection_.fullyLinked ? 0 : static_cast<std::size_t>(channel)];
}

void PDRLimiter::BuildLevelMap(float* const*, float*, int, int, bool) {}

void PDRLimiter::Process(const float* const* in, int numFrames, float* const* out) {
    ProcessPieces(numFrames, out, [&](unsigned first, unsigned frames) {
        detail::AppendAdmitted(delayLine_, in, frames, static_cast<int>(first));
    });
}

void detail::ProcessAdmitted(PDRLimiter& limiter, const float* const* in, int numFrames, float* const* out) {
    limiter.ProcessPieces(numFrames, out, [&](unsigned first, unsigned frames) {
        limiter.delayLine_.Append(in, frames, static_cast<int>(first));
    });
}

template <class TakeIn>
void PDRLimiter::ProcessPieces(int numFrames, float* const* out, TakeIn takeIn) {
    if (!IsConfigured() || numFrames < 0) return;
    const kivaccelerate::DenormalGuard guard;
    // The delay line and the rows hold one maximum block, so a longer one is taken in pieces.
    const auto largest = static_cast<unsigned>(PieceFrames());
    detail::ForEachPiece(static_cast<unsigned>(numFrames), largest, [&](unsigned first, unsigned frames) {
        // The piece is copied into the delay line before its output is written, and that output
        // covers only the piece's own frames, which is what permits working in place.
        takeIn(first, frames);
        ProcessPiece(out, first, frames);
    });
}

void PDRLimiter::ProcessPiece(float* const* out, std::size_t first, std::size_t frames) {
    const std::size_t firstAnalysed = envelopes_.front().GetLatency();
    if (doubleEnvelope_ && blendMatters_)
        transients_.Process(delayLine_, GetLatency() - transients_.LookAhead(), {blend_.data(), frames});
    levelMap_.Build(delayLine_, firstAnalysed, frames, detection_);

    const std::span gain{gain_.data(), frames};
    for (std::size_t c = 0; c < envelopes_.size(); ++c) {
        if (c == 0 || !detection_.fullyLinked) {
            const float reductionDb = ShapeGain(c, gain);
            // The reading covers the whole block, whatever its pieces.
            blockReductionsDb_[c] = first == 0 ? reductionDb : std::max(blockReductionsDb_[c], reductionDb);
        }
        ApplyGain(c, gain, out[c] + first);
    }
    // This comes last, as ApplyGain() reads the oldest frames, which are dropped here.
    delayLine_.Shift(static_cast<int>(frames));
}

float PDRLimiter::ShapeGain(std::size_t row, std::span<float> gain) {
    detail::ProcessAdmitted(envelopes_[row], levelMap_.Row(row), gain.data(),
                            static_cast<unsigned>(gain.size()), blend_.data());
    // Read before the conversion, while the row still holds reductions in dB and the largest value
    // is the deepest.
    const float reductionDb = vec::Max(gain.size(), gain.data());
    detail::ReductionsToGains(gain);
    return reductionDb;
}

void PDRLimiter::ApplyGain(std::size_t channel, std::span<const float> gain, float* out) const {
    const float threshold = DB2Amp(detection_.thresholdDb);
    vec::Mul(gain.size(), delayLine_.GetPointer()[channel], gain.data(), out);
    // The clamp holds the output to the threshold even where a gain falls short, such as just
    // after the threshold was lowered. At -20 dB the limits are -0.1 and 0.1.
    vec::Trim(gain.size(), out, out, -threshold, threshold);
}

}  // namespace dsp
