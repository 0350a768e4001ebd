/*
 * Converts the rate of several channels by a ratio of two whole numbers, with one multirate filter
 * per channel. SetOptions() designs the taps and SetMode() sets the channels; both use
 * CommitTaps() to rebuild the filters and the reported delay from the current state. Process()
 * passes the input through ordinary_ and then to ProcessAdmitted(), which runs the filters.
 */
#include <zerizizerid/resample/resample_int.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/windowed_sinc.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <numbers>
#include <numeric>

namespace dsp {
namespace {

/// Room for a limiter's maximum block and its look-ahead at the highest rate.
constexpr detail::FormatRange kFormats{.longestBlock = 1 << 21, .mostBlockSamples = std::int64_t{1} << 27};

}  // namespace

void ResampleInt::SetOptions(int upFactor, int downFactor, int numTaps, float kaiserBeta) {
    assert(upFactor >= 1 && downFactor >= 1 && numTaps >= 1);
    const Options options{upFactor, downFactor, numTaps, kaiserBeta};
    // Equal options keep the filters and their history, while a change replaces both.
    if (options == options_) return;
    options_ = options;
    DesignTaps();
    CommitTaps();
}

/// The last tap stays 0, so that an even count holds a symmetric filter with a whole delay.
void ResampleInt::DesignTaps() {
    taps_.assign(static_cast<std::size_t>(options_.numTaps), 0.0f);
    const int length = options_.numTaps - 1;
    const double centre = (length - 1) * 0.5;
    // The sinc's zeros lie this many taps apart, which puts the cut-off at the lower of the two
    // Nyquist frequencies: 3 up and 2 down gives 3, 1 up and 4 down gives 4.
    const int zeroSpacing = std::max(options_.upFactor, options_.downFactor);
    for (int i = 0; i < length; ++i)
        taps_[i] = static_cast<float>(detail::Sinc((i - centre) * std::numbers::pi / zeroSpacing));
    ApplyKaiserWindow(taps_.data(), length, options_.kaiserBeta, kUnscaled);

    const float sum = std::accumulate(taps_.begin(), taps_.end(), 0.0f);
    // With numTaps at 1 there is only the closing zero, and the sum would be a zero divisor.
    // Otherwise the taps are made to add up to upFactor, because an output meets only one tap in
    // upFactor.
    if (sum != 0)
        kivaccelerate::utility::MulConstant_InPlace(taps_.size(), taps_.data(),
                                                    static_cast<float>(options_.upFactor) / sum);
}

void ResampleInt::CommitTaps() {
    // SetMode() may come before the first SetOptions(), when there is no filter to build yet.
    if (taps_.empty()) return;
    const kivaccelerate::MRFState_Float filter(options_.upFactor, options_.downFactor, taps_);
    filters_.assign(static_cast<std::size_t>(GetNumChannels()), filter);
    // For an even count this is the index of the centre tap: 32 taps hold a filter of 31, whose
    // middle is tap 15.
    SetSystemDelay(options_.numTaps / 2 - 1);
}

void ResampleInt::SetMode(int numChannels, int sampleRate, int maxBlockSize) {
    // A format out of range changes nothing and keeps the history.
    if (!kFormats.Has(numChannels, sampleRate, maxBlockSize)) return;
    if (numChannels != GetNumChannels() || sampleRate != GetSamplingRate()) {
        AudioProcessor::SetMode(numChannels, sampleRate, maxBlockSize);
        // Needs the new channel count, so it follows the base class's SetMode().
        CommitTaps();
        ordinary_.Reserve(static_cast<std::size_t>(std::max(numChannels, 0)),
                          static_cast<std::size_t>(std::max(GetMaxBlockSize(), 1)));
    }
    Reset();
}

void ResampleInt::Process(const float* const* in, int numFrames, float* const* out) {
    if (numFrames <= 0) return;
    // In place, the output goes over the host's input, not over the copy that the guard may read from.
    if (!out) out = const_cast<float* const*>(in);
    in = ordinary_.Admit(in, filters_.size(), static_cast<std::size_t>(numFrames));
    detail::ProcessAdmitted(*this, in, numFrames, out);
}

// Does not call Admit() itself, so the caller has to pass input that has been through it. A null
// `out` filters in place, over `in`.
void detail::ProcessAdmitted(ResampleInt& resampler, const float* const* in, int numFrames,
                             float* const* out) {
    if (numFrames <= 0) return;
    const kivaccelerate::DenormalGuard guard;
    // One iteration stands for downFactor input frames, and the division truncates: with
    // downFactor 2, both 480 and 481 frames give 240 iterations. Blocks should therefore be
    // multiples of downFactor.
    const auto iterations = static_cast<std::size_t>(numFrames / resampler.options_.downFactor);
    for (std::size_t channel = 0; channel < resampler.filters_.size(); ++channel)
        resampler.filters_[channel].Process(iterations, in[channel],
                                            out ? out[channel] : const_cast<float*>(in[channel]));
}

void ResampleInt::Reset() {
    for (auto& filter : filters_) filter.Clear();
}

}  // namespace dsp
