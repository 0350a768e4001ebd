/*
 * Limits a block whose input window reaches past it by the look-ahead, so the audio itself needs
 * no delay line. The window is admitted once and cut into pieces. For each, overMap_ analyses the
 * samples against the threshold, shaper_ turns the result into a curve of reductions, and
 * ApplyEnv() applies it to the first frames of the window. Both stages carry history until
 * Reset(), so successive blocks should continue one stream.
 */
#include <zerizizerid/dynamics/simple_pdr_limiter.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/dynamics/detail/limiter_math.h>
#include <zerizizerid/dynamics/detail/setting_spans.h>
#include <zerizizerid/utils/detail/pieces.h>

#include <algorithm>
#include <cmath>

namespace dsp {
namespace {

constexpr float kLookAheadSeconds = 0.016f;

}  // namespace

SimplePDRLimiter::SimplePDRLimiter() = default;
SimplePDRLimiter::~SimplePDRLimiter() = default;

void SimplePDRLimiter::SetMode(int numChannels, int sampleRate, int maxBlockSize) {
    if (!detail::kSimpleLimiterFormats.Has(numChannels, sampleRate, maxBlockSize)) return;
    AudioProcessor::SetMode(numChannels, sampleRate, maxBlockSize);
    const int largest = detail::PieceRoom(GetMaxBlockSize());
    // The added frame keeps the look-ahead above 0, which the other methods take to mean that
    // SetMode() has not succeeded yet. At 44100 Hz it is 705 + 1 = 706 frames.
    const int lookAhead = static_cast<int>(static_cast<float>(sampleRate) * kLookAheadSeconds) + 1;
    SetLookAhead(lookAhead);
    overMap_.SetMode(numChannels, sampleRate, largest, lookAhead);
    shaper_.SetMode(sampleRate, largest, lookAhead - static_cast<int>(detail::OverMap::kProvisionalFrames));
    curve_.resize(static_cast<std::size_t>(largest));
    pieceIn_.resize(static_cast<std::size_t>(std::max(numChannels, 0)));
    pieceOut_.resize(pieceIn_.size());
    Reset();
    // Sized for a full window, which is one largest piece plus the look-ahead.
    ordinary_.Reserve(static_cast<std::size_t>(std::max(numChannels, 0)),
                      static_cast<std::size_t>(largest + lookAhead));
}

void SimplePDRLimiter::Reset() {
    overMap_.Reset();
    shaper_.Reset();
}

void SimplePDRLimiter::ChangeBufferSize(int maxBlockSize) {
    if (GetLookAhead() > 0) AudioProcessor::ChangeBufferSize(maxBlockSize);
}

void SimplePDRLimiter::SetThreshold(float thresholdDb) {
    detail::TakeThresholdDb(thresholdDb_, thresholdDb);
}

void SimplePDRLimiter::SetBehavior(float behavior) {
    if (std::isfinite(behavior)) shaper_.SetBehavior(behavior);
}

void SimplePDRLimiter::Process(const float* const* in, int numFrames, float* const* out) {
    // Each input channel must hold GetLookAhead() + numFrames frames: at 44100 Hz a block of 512
    // reads 1218 and writes 512.
    if (GetLookAhead() == 0 || numFrames <= 0) return;
    in = ordinary_.Admit(in, static_cast<std::size_t>(GetNumChannels()),
                         static_cast<std::size_t>(GetLookAhead() + numFrames));
    detail::ProcessAdmitted(*this, in, numFrames, out);
}

void detail::ProcessAdmitted(SimplePDRLimiter& limiter, const float* const* in, int numFrames,
                             float* const* out) {
    if (limiter.GetLookAhead() == 0 || numFrames <= 0) return;
    const kivaccelerate::DenormalGuard guard;
    // The rows hold one maximum block behind the look-ahead, so a longer one is taken in pieces rather than
    // growing them, which would clear the history. Each piece's window lies inside the one given, and begins
    // where the previous piece's output ended, as it would in blocks of the maximum.
    ForEachPiece(static_cast<unsigned>(numFrames), static_cast<unsigned>(limiter.curve_.size()),
                 [&](unsigned first, unsigned frames) { limiter.ProcessPiece(in, first, frames, out); });
}

void SimplePDRLimiter::ProcessPiece(const float* const* in, unsigned first, unsigned frames,
                                    float* const* out) {
    for (std::size_t c = 0; c < pieceIn_.size(); ++c) {
        // Input and output move by the same offset, as output frame n comes from input frame n.
        // With room for 512, a block of 1000 has its second piece at 512, with 488 frames.
        pieceIn_[c] = in[c] + first;
        pieceOut_[c] = out[c] + first;
    }
    const std::span curve{curve_.data(), frames};
    shaper_.Process(overMap_.Update(pieceIn_.data(), curve.size(), thresholdDb_, analogDetection_), curve);
    ApplyEnv(pieceIn_.data(), curve, pieceOut_.data());
}

void SimplePDRLimiter::ApplyEnv(const float* const* in, std::span<float> curve, float* const* out) const {
    // The conversion overwrites the row, so it must happen just once, before the loop in which the
    // channels share it.
    detail::ReductionsToGains(curve);
    for (int c = 0; c < GetNumChannels(); ++c)
        kivaccelerate::utility::Mul(curve.size(), in[c], curve.data(), out[c]);
}

}  // namespace dsp
