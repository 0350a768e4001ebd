#pragma once

#include <kivcore/export.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace dsp {

class CFillIn;

namespace detail {
/// CFillIn::FillInNow() for the library's processors that run the fill-in as a stage of their own: their
/// samples, admitted already, are read as they are.
bool FillInAdmitted(CFillIn& fillIn, int start, int end, float* samples, float* progress,
                    float progressOffset, float progressScale, bool* cancel);
}  // namespace detail

namespace declick {
class SlidingSpectrumLimiter;
}

/// Where CFillIn takes the ceiling for each bin from. Any other value acts as kFillInTwoSided.
enum FillInMode : int {
    kFillInTwoSided = 0,    ///< A straight line from the spectrum before the stretch to that after it.
    kFillInFromBefore = 1,  ///< 2.4 times the spectrum before the stretch.
};

/// Resynthesises a stretch of one channel so that its spectrum does not rise above that of its surroundings.
///
/// A frame of N samples slides across the stretch one sample at a time. Bins above their ceiling are turned
/// down, and the centre sample of each frame is kept. Cross-fades of N/2 samples join the result to the rest.
///
/// Call Init(), then FillInNow() for each stretch; nothing carries over from one to the next. Init()
/// allocates when N changes, and FillInNow() for a stretch longer than any before. One thread at a time.
class ZERIZIZERID_API CFillIn {
public:
    CFillIn();
    CFillIn(const CFillIn&) = delete;
    CFillIn& operator=(const CFillIn&) = delete;
    ~CFillIn();

    /// `frameSize` is N, and is rounded down to a power of two. The spectrum on each side is averaged over a
    /// span of M = `referenceSpan` samples; 0 takes one frame. Returns true.
    bool Init(int frameSize, int referenceSpan);

    /// Sets memory aside for stretches of up to `length` samples, cross-fades included.
    void Reserve(int length);

    /// kFillInTwoSided by default.
    void SetMode(FillInMode mode) { mode_ = mode; }

    /// N; 0 before Init().
    int GetFrameSize() const { return frameSize_; }

    /// The longest stretch that a host should offer. Nothing enforces it.
    static int GetMaximumLength();

    /// Treats `samples[start]` to `samples[end]`, and changes nothing outside start - N/2 + 2 to
    /// end + N/2 - 3. It reads from start - N - M to at most end + N - 1 + M, or to end + N - 2 in the mode
    /// kFillInFromBefore.
    ///
    /// Unless null, `progress` rises in whole steps from `progressOffset` by up to `progressScale`, and only
    /// then is `cancel` watched. Returns false, with the samples unchanged, if cancelled, if N is below 2,
    /// if `start` is below N + M, or if `end` is below `start`. A NaN, an infinity or a sample beyond 2^20 in
    /// magnitude is read as 0, and left as it is where nothing changes.
    bool FillInNow(int start, int end, float* samples, float* progress, float progressOffset,
                   float progressScale, bool* cancel);

private:
    friend bool detail::FillInAdmitted(CFillIn&, int, int, float*, float*, float, float, bool*);

    void ReserveCopy();

    /// FillInNow(), with `admit(samples)` giving what the stretch reads.
    template <class Admit>
    bool FillIn(int start, int end, float* samples, float* progress, float progressOffset,
                float progressScale, bool* cancel, Admit admit);
    std::span<const float> ReadRegion(int start, int end, const float* samples) const;
    void SetCeilings(const float* before, const float* after, int steps);

    /// Blends the synthesis with `stretch`, and writes the result to `out`.
    void CrossFadeInto(const float* stretch, float* out);

    FillInMode mode_ = kFillInTwoSided;
    int frameSize_ = 0;
    int referenceSpan_ = 0;
    std::unique_ptr<declick::SlidingSpectrumLimiter> limiter_;
    std::vector<float> fade_;
    std::vector<float> output_;
    std::size_t reservedLength_ = 0;
    detail::OrdinaryInput ordinary_;
};

}  // namespace dsp
