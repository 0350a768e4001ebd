/*
 * Folds a run of spectra into one row of values, by a rule that Add() picks from the window: the
 * highest value, a running mean or a sliding mean. For the sliding mean, frames are summed in
 * group_, and the mean of each full group enters both values_ and the ring of rows in history_,
 * where it replaces the oldest row once the ring is full. Configure() sizes the buffers that Add()
 * relies on, so it comes first, and again whenever the length of the spectra changes.
 */
#include <zerizizerid/meters/detail/spectrum_averager.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace dsp::spectrummeter::detail {
namespace {

namespace vec = kivaccelerate::utility;

constexpr std::array<float, 6> kWindowMs = {0, 1000, 3000, 5000, 10000, 0};
constexpr float kLongestWindowMs = 10000;
constexpr float kLongestGroupFrames = 4;

/// Every window gets its rows as if its groups were of the longest kind.
std::size_t RowsFor(float windowMs, float sampleRate, std::size_t hop) {
    if (windowMs == 0) return 0;
    const float frames = windowMs * 0.001f * sampleRate / static_cast<float>(hop);
    // The minimum of 1 keeps SlideByGroup() from dividing by zero rows. At 48 kHz with a hop of
    // 2048, 1000 ms is 23.4 frames, which makes 6 rows.
    return static_cast<std::size_t>(std::max(1, SaturatingCast(std::ceil(frames / kLongestGroupFrames))));
}

}  // namespace

void SpectrumAverager::Reserve(std::size_t valueCount, float sampleRate, std::size_t hop) {
    values_.reserve(valueCount);
    group_.reserve(valueCount);
    history_.reserve(RowsFor(kLongestWindowMs, sampleRate, hop) * valueCount);
}

void SpectrumAverager::Configure(AverageWindowSize window, std::size_t valueCount, float sampleRate,
                                 std::size_t hop) {
    assert(window >= AverageWindowSize::kNone && window <= AverageWindowSize::kUnbounded);
    const float windowMs = kWindowMs[static_cast<std::size_t>(window)];
    window_ = window;
    // Gives groups of 1 frame for 1000 ms, 2 for 3000 and 5000 ms, and 4 for 10000 ms. The 6 rows
    // of a 1000 ms window at 48 kHz and a hop of 2048 thus hold 6 frames, not 23.
    groupFrames_ = static_cast<std::size_t>(std::ceil(kLongestGroupFrames * windowMs / kLongestWindowMs));
    rows_ = RowsFor(windowMs, sampleRate, hop);
    values_.resize(valueCount);
    group_.resize(valueCount);
    history_.resize(rows_ * valueCount);
    Silence();
    Restart();
}

void SpectrumAverager::Add(std::span<const float> frame) {
    assert(frame.size() == values_.size());
    switch (window_) {
        case AverageWindowSize::kNone:
            return vec::Maximum_InPlace(frame.size(), frame.data(), values_.data());
        case AverageWindowSize::kUnbounded: return ExtendMean(frame.data(), framesAveraged_++);
        default: return AddToGroup(frame);
    }
}

void SpectrumAverager::LowerPeaks(float gain) {
    if (window_ == AverageWindowSize::kNone) vec::MulConstant_InPlace(values_.size(), values_.data(), gain);
}

// The row counters stay, so the zeroed rows keep their weight: with all of 6 rows filled, the next
// group shows at a sixth of its height.
void SpectrumAverager::Silence() {
    vec::Zero(values_.size(), values_.data());
    vec::Zero(group_.size(), group_.data());
    vec::Zero(history_.size(), history_.data());
    framesInGroup_ = 0;
    framesAveraged_ = 0;
}

// Old rows need no clearing: a row is subtracted only once rowsFilled_ is back at rows_, and by
// then each one has been rewritten.
void SpectrumAverager::Restart() {
    nextRow_ = 0;
    rowsFilled_ = 0;
    framesAveraged_ = 0;
}

void SpectrumAverager::AddToGroup(std::span<const float> frame) {
    vec::Add_InPlace(frame.size(), frame.data(), group_.data());
    if (++framesInGroup_ < groupFrames_) return;
    vec::MulConstant_InPlace(group_.size(), group_.data(), 1 / static_cast<float>(groupFrames_));
    SlideByGroup();
    vec::Zero(group_.size(), group_.data());
    framesInGroup_ = 0;
}

void SpectrumAverager::SlideByGroup() {
    const std::size_t count = values_.size();
    float* row = history_.data() + nextRow_ * count;
    if (rowsFilled_ < rows_) {
        ExtendMean(group_.data(), static_cast<float>(rowsFilled_++));
    } else {
        const auto rows = static_cast<float>(rows_);
        // Rounding can leave less than nothing when a loud sound leaves the window.
        for (std::size_t i = 0; i < count; ++i)
            values_[i] = std::max((values_[i] * rows - row[i] + group_[i]) / rows, 0.0f);
    }
    // Has to follow the loop above, which still subtracts the row's old contents.
    vec::Copy(count, group_.data(), row);
    nextRow_ = (nextRow_ + 1) % rows_;
}

void SpectrumAverager::ExtendMean(const float* addition, float count) {
    for (std::size_t i = 0; i < values_.size(); ++i)
        values_[i] = (values_[i] * count + addition[i]) / (count + 1);
}

}  // namespace dsp::spectrummeter::detail
