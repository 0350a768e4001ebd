/*
 * Resynthesises a stretch by running a spectrum limiter over it sample by sample and cross-fading
 * the result into the original. Init() builds the limiter and the fade for a frame size; each fill
 * then picks its input, sets the ceilings, collects the limited samples in output_ and only at the
 * end writes to the host's buffer. Both entry points share that path and differ in whether the
 * input is read through a filtered copy or directly.
 */
#include <zerizizerid/declick/fill_in.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/declick/detail/sliding_spectrum_limiter.h>
#include <zerizizerid/utils/detail/cosine_windows.h>
#include <zerizizerid/utils/power_of_two.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace dsp {
namespace {

constexpr int kMaximumLength = 192000;
constexpr int kSmallestFrame = 2;

declick::ReferenceFrames FramesToAverage(int span, int frameSize) {
    // The hop is about an eighth of a frame, with at least 4 divisions. A span of 4096 and a frame
    // of 1024 give 32 divisions, a hop of 128 and 33 frames. The 64-bit product keeps eight times
    // a long span from overflowing.
    const auto divisions = static_cast<int>(std::max<std::int64_t>(std::int64_t{8} * span / frameSize, 4));
    const int hop = span / divisions;
    // A span of 0 gives a hop of 0 and one frame, so the average always has something to divide
    // by. The last frame's centre lies at most `span` after the first, which keeps it inside what
    // ReadRegion() covers.
    return {.count = std::min(hop, divisions) + 1, .hop = hop};
}

std::vector<float> RaisedCosine(int length) {
    std::vector<float> fade(length);
    for (int i = 0; i < length; ++i)
        fade[i] = static_cast<float>(detail::HannAt(std::numbers::pi * i / length));
    return fade;
}

}  // namespace

CFillIn::CFillIn() = default;
CFillIn::~CFillIn() = default;

bool CFillIn::Init(int frameSize, int referenceSpan) {
    // 1000 becomes 512. Sizes below 1 are caught first because they have no logarithm.
    const int size = frameSize < 1 ? 0 : 1 << FloorLog2(frameSize);
    if (size != frameSize_ && size >= kSmallestFrame) {
        // Both new parts are built before limiter_ is replaced, so a failed allocation leaves the
        // old limiter, fade and size matching one another.
        auto limiter = std::make_unique<declick::SlidingSpectrumLimiter>(size);
        fade_ = RaisedCosine(size / 2);
        limiter_ = std::move(limiter);
    }
    frameSize_ = size;
    referenceSpan_ = std::max(referenceSpan, 0);
    ReserveCopy();
    return true;
}

void CFillIn::Reserve(int length) {
    reservedLength_ = std::max(length, 0);
    output_.reserve(reservedLength_);
    ReserveCopy();
}

/// A stretch reads up to a frame and a reference span beyond each end.
void CFillIn::ReserveCopy() {
    // Init() and Reserve() both come here because either can change the total; they may be called
    // in any order.
    ordinary_.Reserve(1, reservedLength_ + 2 * static_cast<std::size_t>(frameSize_ + referenceSpan_));
}

int CFillIn::GetMaximumLength() {
    return kMaximumLength;
}

bool CFillIn::FillInNow(int start, int end, float* samples, float* progress, float progressOffset,
                        float progressScale, bool* cancel) {
    return FillIn(start, end, samples, progress, progressOffset, progressScale, cancel,
                  [this](std::span<const float> read) { return ordinary_.Admit(read).data(); });
}

bool detail::FillInAdmitted(CFillIn& fillIn, int start, int end, float* samples, float* progress,
                            float progressOffset, float progressScale, bool* cancel) {
    return fillIn.FillIn(start, end, samples, progress, progressOffset, progressScale, cancel,
                         [](std::span<const float> read) { return read.data(); });
}

template <class Admit>
bool CFillIn::FillIn(int start, int end, float* samples, float* progress, float progressOffset,
                     float progressScale, bool* cancel, Admit admit) {
    // The lower bound keeps the first sample read at index 0 or above. `samples` carries no
    // length, so the caller has to make sure that the far end of the region exists.
    if (frameSize_ < kSmallestFrame || start < std::int64_t{frameSize_} + referenceSpan_ || end < start)
        return false;

    const kivaccelerate::DenormalGuard guard;
    // With start 10000, end 10099 and N = 512 there are 611 steps. `before` points at sample 9744,
    // `before + steps` at 10355, and the synthesised centres are the 610 samples between them.
    const int steps = end - start + frameSize_;
    const float* const before = admit(ReadRegion(start, end, samples)) + frameSize_ / 2 + referenceSpan_;
    SetCeilings(before, before + steps, steps);

    output_.resize(steps - 1);
    for (int step = 1; step < steps; ++step) {
        // The result goes to output_ because later frames still read the original samples, which
        // may be the host's own buffer.
        output_[step - 1] = limiter_->Next(before + step);
        if (!progress) continue;
        *progress =
            std::trunc(static_cast<float>(step) / static_cast<float>(steps) * progressScale) + progressOffset;
        if (cancel && *cancel) return false;
    }
    CrossFadeInto(before + 1, samples + start - frameSize_ / 2 + 1);
    return true;
}

/// All that a stretch reads, from its first sample on. Where the host's samples hold a bad one, they are read
/// through an admitted copy, and only the treated ones are written.
std::span<const float> CFillIn::ReadRegion(int start, int end, const float* samples) const {
    const int first = start - frameSize_ - referenceSpan_;
    // With ceilings from before the stretch no spectrum is needed after it, so only the last
    // sliding frame sets the end.
    const int last =
        mode_ == kFillInFromBefore ? end + frameSize_ - 2 : end + frameSize_ - 1 + referenceSpan_;
    return {samples + first, static_cast<std::size_t>(last - first + 1)};
}

void CFillIn::SetCeilings(const float* before, const float* after, int steps) {
    const declick::ReferenceFrames frames = FramesToAverage(referenceSpan_, frameSize_);
    if (mode_ == kFillInFromBefore)
        limiter_->StartFrom(before - referenceSpan_, frames);
    else
        limiter_->StartBetween(before - referenceSpan_, after, frames, steps);
}

void CFillIn::CrossFadeInto(const float* stretch, float* out) {
    // The fade-out reaches 0 one sample before the last that was synthesised.
    const int fadeOutEnd = static_cast<int>(output_.size()) - 2;
    // A tiny frame and stretch, such as N = 2 with `end` equal to `start`, leave nothing between
    // the fades. The samples stay as they are, and FillIn() still returns true.
    if (fadeOutEnd < 1) return;

    const auto blend = [&](int i, float weight) {
        output_[i] = weight * output_[i] + (1 - weight) * stretch[i];
    };
    const int half = frameSize_ / 2;
    for (int i = 0; i < half; ++i) blend(i, fade_[i]);
    for (int i = 0; i < half; ++i) blend(fadeOutEnd - i, fade_[i]);
    // The outermost blended samples are not written back, so the output starts one sample into the
    // fade-in and stops one before the end of the fade-out.
    std::copy(output_.begin() + 1, output_.begin() + fadeOutEnd, out + 1);
}

}  // namespace dsp
