/*
 * Steps through a run of input at a changing rate and interpolates an output frame at each stop.
 * SetRamp() describes the run and Process() renders it, after BuildTable() has made the kernels.
 * position_ carries the overshoot from run to run, which keeps the spacing even across their
 * borders.
 */
#include <zerizizerid/pitch/detail/ratio_resampler.h>

#include <zerizizerid/pitch/detail/sinc_kernels.h>

#include <algorithm>

namespace dsp::pitch {

void RatioResampler::BuildTable(int taps) {
    taps_ = taps;
    table_.resize(static_cast<std::size_t>(kKernelPhases) * taps);
    BuildKernelTable(kKernelPhases, taps, table_.data());
}

void RatioResampler::SetRamp(double startRatio, double endRatio, long long runFrames) {
    startRatio_ = startRatio;
    endRatio_ = endRatio;
    runFrames_ = runFrames;
}

int RatioResampler::Process(ChannelQueue& source, int first, ChannelQueue& target) {
    if (runFrames_ == 0) return 0;
    if (startRatio_ == 1 && position_ == 0) return Copy(source, first, target);

    const auto run = static_cast<double>(runFrames_);
    const double slope = (endRatio_ - startRatio_) / run;
    // From here on a kernel would meet only silence, so the loop just counts frames. A kernel that
    // starts earlier has at least its own length of padding left.
    const int silentFrom = source.Fill() + taps_ - first;
    source.Pad(2 * taps_);
    // No step is shorter than the smaller ratio, which bounds the output: 1000 frames at 0.5 to 1
    // need at most 2002.
    target.Pad(static_cast<int>(run / std::min(startRatio_, endRatio_)) + 2);

    int produced = 0;
    for (; position_ < run; position_ += slope * position_ + startRatio_, ++produced) {
        if (position_ >= silentFrom) continue;
        const int whole = static_cast<int>(position_);
        const auto fraction = static_cast<float>(position_ - whole);
        for (int c = 0; c < source.Channels(); ++c) {
            target[c][target.Fill() + produced] =
                InterpolateWithKernels(fraction, source[c] + first + whole, table_.data(), taps_);
        }
    }
    // At a steady 1.5, a run of 1000 yields 667 frames and leaves 0.5. If the overshoot exceeds a
    // short run, that run yields nothing and the rest carries on.
    position_ -= run;
    return produced;
}

int RatioResampler::Copy(const ChannelQueue& source, int first, ChannelQueue& target) const {
    const int frames = static_cast<int>(runFrames_);
    const int present = std::clamp(source.Fill() - first, 0, frames);
    target.Pad(frames);
    for (int c = 0; c < source.Channels(); ++c)
        std::copy_n(source[c] + first, present, target[c] + target.Fill());
    return frames;
}

}  // namespace dsp::pitch
