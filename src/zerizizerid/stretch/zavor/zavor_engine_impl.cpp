/*
 * Wraps one Playback per sound in the public interface. The stretch, the pitch shift, the windows
 * and the interpolator live in the engine and outlast a sound, while Setup() builds the Playback
 * and Release() drops it. ProcessPlanar() does the work: it takes the input, makes the output in
 * blocks, fades the end and counts what was played. The other three Process calls pass the engine
 * to the scratch buffers of the Playback. A null playback_ means that no sound is set up, and the
 * calls that need one then do nothing or return 0 or false.
 */
#include <zerizizerid/stretch/zavor/zavor_engine_impl.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/stretch/zavor/detail/playback.h>
#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/semitones.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace dsp::stretch::zavor {
namespace {

using utility::Clamped;

constexpr float kLowestRate = 2000;
constexpr float kHighestRate = 1536000;
constexpr unsigned kSmallestBlock = 32;
constexpr unsigned kLargestBlock = 65536;
constexpr int kInterpolatorPhases = 1024;
constexpr float kNarrowestKernel = 4;
constexpr float kKernelWidthRange = 18;
constexpr unsigned kOutputFadeFrames = 32;

// NaN fails both comparisons and so counts as unusable.
bool IsUsableRate(float rate) {
    return rate >= kLowestRate && rate <= kHighestRate;
}

/// Fades the last kOutputFadeFrames frames of the stream along a falling half cosine, whichever calls they
/// fall in, and silences whatever is asked for beyond its end. `left` counts the frames from the first of
/// `piece` to the end of the stream, and may be negative. `step` is how far the fade has gone before the
/// piece; the fade never goes back, so a rise in stretch that moves the end away holds the gain where it
/// got to instead of raising it again. Returns how far the fade has gone after the piece.
unsigned FadeOutputEnd(std::span<float> piece, std::int64_t left, unsigned step) {
    const auto size = std::ssize(piece);
    // A fade that has begun must go on from the first sample, even if the end has moved away.
    // Otherwise the samples before the last 32 are skipped: with 40 left and a piece of 64, the
    // fade starts at index 8, reaches step 31 at index 39, and the rest is zeroed.
    const std::int64_t first = step > 0 ? 0 : std::clamp<std::int64_t>(left - kOutputFadeFrames, 0, size);
    for (std::int64_t at = first; at < size; ++at) {
        const std::int64_t toGo = left - at;
        float& sample = piece[static_cast<std::size_t>(at)];
        if (toGo <= 0) {
            sample = 0;
            continue;
        }
        // The last frame takes the fade's last step, just above silence.
        const auto due =
            static_cast<unsigned>(kOutputFadeFrames - std::min<std::int64_t>(toGo, kOutputFadeFrames));
        // When the end has moved more than 32 frames away, due is 0 and the step reached earlier
        // stays in force.
        step = std::max(step, due);
        sample =
            static_cast<float>(sample * 0.5 * (std::cos(step * std::numbers::pi / kOutputFadeFrames) + 1));
    }
    return step;
}

}  // namespace

// Setup() refuses an unusable rate, so the windows built at the lowest rate in that case are never
// played with. A quality of 0.5 gives a kernel length of 13.
ZavorEngineImpl::ZavorEngineImpl(float sampleRate, unsigned maxBlockSize, float quality)
    : sampleRate_(sampleRate),
      maxBlockSize_(Clamped(maxBlockSize, kSmallestBlock, kLargestBlock)),
      windows_(std::make_unique<GrainWindows>(IsUsableRate(sampleRate) ? sampleRate : kLowestRate)),
      interpolator_(kInterpolatorPhases) {
    interpolator_.SetKernel(kNarrowestKernel + kKernelWidthRange * Clamped(quality, 0, 1));
}

// Defined here because the header only declares GrainWindows and Playback, and unique_ptr needs
// the complete types to delete them.
ZavorEngineImpl::~ZavorEngineImpl() = default;

float ZavorEngineImpl::GetSampleRate() {
    return sampleRate_;
}

unsigned ZavorEngineImpl::GetMaxBlockSize() {
    return maxBlockSize_;
}

float ZavorEngineImpl::GetStretchFactor() {
    return stretchFactor_;
}

void ZavorEngineImpl::SetStretchFactor(float factor) {
    if (std::isnan(factor)) return;
    // The raw value is kept for the getter and for the next Setup(); only the copy in the playback
    // is clamped.
    stretchFactor_ = factor;
    if (playback_) playback_->settings.stretch = Clamped(factor, 0.125f, 8);
}

float ZavorEngineImpl::GetPitchShift() {
    return pitchShift_;
}

void ZavorEngineImpl::SetPitchShift(float semitones) {
    if (std::isnan(semitones)) return;
    pitchShift_ = semitones;
    if (playback_)
        playback_->settings.pitchRatio = Clamped(dsp::detail::SemitonesToRatio(semitones), 0.25f, 4);
}

bool ZavorEngineImpl::GetFormantPreserve() {
    return playback_ && playback_->settings.formantPreserve;
}

void ZavorEngineImpl::SetFormantPreserve(bool on) {
    if (playback_) playback_->settings.formantPreserve = on;
}

float ZavorEngineImpl::GetFormantShift() {
    return playback_ ? playback_->settings.formantShift : 0;
}

void ZavorEngineImpl::SetFormantShift(float semitones) {
    if (playback_ && !std::isnan(semitones)) playback_->settings.formantShift = semitones;
}

unsigned ZavorEngineImpl::GetRemainingOutput() {
    return playback_ ? playback_->RemainingOutput() : 0;
}

unsigned ZavorEngineImpl::GetWorstCaseInput(unsigned outFrames, float stretch) {
    return playback_ ? playback_->WorstCaseInput(outFrames, stretch) : 0;
}

unsigned ZavorEngineImpl::GetRequiredInput(unsigned outFrames) {
    return playback_ ? playback_->RequiredInput(outFrames) : 0;
}

void ZavorEngineImpl::Setup(float outputRate, const SampleProperties* properties, unsigned channels,
                            unsigned length) {
    // Releasing first means that a refused Setup() leaves no sound behind, not the previous one.
    Release();
    // The largest block, 65536 frames, fits as many channels as any processor takes.
    if (!dsp::detail::FormatRange{}.HasChannels(channels) || !IsUsableRate(sampleRate_) ||
        !IsUsableRate(outputRate))
        return;

    Sound sound{sampleRate_, channels, length, properties ? *properties : SampleProperties{}};
    utility::Clamp(sound.properties.analysisMs, 10, 100);
    utility::Clamp(sound.properties.transientSensitivity, 0.3f, 2);
    playback_ = std::make_unique<Playback>(sound, outputRate, maxBlockSize_, *windows_, interpolator_);
    // The new Playback starts with neutral settings. Calling the setters with the engine's own
    // values writes them into it, clamped.
    SetPitchShift(pitchShift_);
    SetStretchFactor(stretchFactor_);
}

void ZavorEngineImpl::Release() {
    playback_.reset();
}

void ZavorEngineImpl::ProcessPlanar(unsigned outFrames, const float* const* in, float* const* out,
                                    unsigned inFrames, unsigned outOffset) {
    if (!playback_) return;
    const kivaccelerate::DenormalGuard guard;
    // The input is taken before any output is written, since `out` may be the same memory as `in`.
    playback_->TakeInput(in, inFrames);
    // Read once, because CountOutput() runs only after the loop; inside it, `done` is subtracted
    // instead.
    const unsigned remaining = GetRemainingOutput();
    for (unsigned done = 0; done < outFrames;) {
        const unsigned frames = std::min(maxBlockSize_, outFrames - done);
        const unsigned offset = outOffset + done;
        playback_->synthesis.Produce(playback_->settings, frames, out, offset);
        // Signed, since a call may run past the end of the sound and an unsigned difference would
        // wrap.
        const std::int64_t left = std::int64_t{remaining} - done;
        unsigned& fadeStep = playback_->outputFadeStep;
        // The margin of 32 catches a fade that starts in this block but ends in the next. With
        // 1040 frames remaining and blocks of 512, the second block has 528 left, which is under
        // 544, so its last 16 frames are already faded.
        if (fadeStep > 0 || left < std::int64_t{frames} + kOutputFadeFrames) {
            unsigned reached = fadeStep;
            // Every channel starts from the same fadeStep, and the new step is stored only after
            // the last one. Storing it inside the loop would start the second channel further down
            // the fade than the first.
            for (unsigned channel = 0; channel < playback_->sound.channels; ++channel)
                reached = FadeOutputEnd({out[channel] + offset, frames}, left, fadeStep);
            fadeStep = reached;
        }
        done += frames;
    }
    playback_->CountOutput(outFrames);
}

void ZavorEngineImpl::ProcessInterleaved16(unsigned outFrames, const std::int16_t* in, std::int16_t* out,
                                           unsigned inFrames, unsigned outOffset) {
    if (playback_) playback_->scratch.Process(*this, outFrames, in, out, inFrames, outOffset);
}

void ZavorEngineImpl::ProcessPlanar16(unsigned outFrames, const std::int16_t* const* in,
                                      std::int16_t* const* out, unsigned inFrames, unsigned outOffset) {
    if (playback_) playback_->scratch.Process(*this, outFrames, in, out, inFrames, outOffset);
}

void ZavorEngineImpl::ProcessInterleaved(unsigned outFrames, const float* in, float* out, unsigned inFrames,
                                         unsigned outOffset) {
    if (playback_) playback_->scratch.Process(*this, outFrames, in, out, inFrames, outOffset);
}

}  // namespace dsp::stretch::zavor
