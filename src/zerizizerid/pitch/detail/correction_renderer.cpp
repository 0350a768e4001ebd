#include <zerizizerid/pitch/detail/correction_renderer.h>

#include <zerizizerid/pitch/detail/sinc_kernels.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>

namespace dsp::pitch {
namespace {

constexpr int kMarginFrames = 2 * kHistoryFrames;

/// Far beyond what a splice can make up, and safe to calculate with.
constexpr long long kMostDrift = 1 << 30;

double RatioAt(const std::vector<double>& envelope, long long block, long long blockCount) {
    if (block < 0 || block >= std::min<long long>(blockCount, std::ssize(envelope))) return 1;
    const double ratio = envelope[block];
    return ratio >= 0.5 && ratio <= 2 ? ratio : 1;
}

int PeriodAt(const std::vector<float>& profile, long long block, long long blockCount) {
    if (block < 0 || block >= std::min<long long>(blockCount, std::ssize(profile))) return 0;
    return std::max(0, RoundHalfUp(double{profile[block]}));
}

/// The shorter period of a block and the next; 0 only if both are unvoiced.
int SplicePeriod(const std::vector<float>& profile, long long block, long long blockCount) {
    const int period = PeriodAt(profile, block, blockCount);
    const int next = PeriodAt(profile, block + 1, blockCount);
    return period == 0 || next == 0 ? std::max(period, next) : std::min(period, next);
}

/// The ratio that spreads the `outputs` frames still owed evenly from `first`, where the next one falls, to
/// the last of the `inputs` frames left, so that a clip with nothing to correct is copied to its end. A run
/// of a few frames that the next output has nearly passed is spread over half its length instead, which keeps
/// what it writes within twice the frames owed.
double EndFitRatio(double first, long long inputs, long long outputs) {
    if (outputs == 1) return static_cast<double>(inputs);
    const double span = std::max(static_cast<double>(inputs - 1) - first, static_cast<double>(inputs) / 2);
    return span / static_cast<double>(outputs - 1);
}

}  // namespace

void CorrectionRenderer::Initialize(const PassFormat& format, const Clip& clip, int latency) {
    blockFrames_ = format.blockFrames;
    const int stagingFrames = 3 * blockFrames_ + kMarginFrames;

    // The resampler and the splice search read silence beyond the staged frames.
    staging_ = ChannelQueue(format.channels, 2 * stagingFrames);
    output_ = ChannelQueue(format.channels, kQueuedBlocks * blockFrames_);
    splicer_ = Splicer(format, stagingFrames);
    resampler_ = {};
    resampler_.BuildTable(kMaxKernelTaps);

    openingLeft_ = 0;
    countdown_ = latency;
    remainingInput_ = clip.duration + kMarginFrames;
    produced_ = 0;
    consumed_ = 0;
    currentBlock_ = clip.playPosition / blockFrames_;
    origin_ = currentBlock_ * blockFrames_;
}

void CorrectionRenderer::Release() {
    staging_ = {};
    output_ = {};
}

void CorrectionRenderer::RenderTimeline(Input input, const Context& context, bool fitEnd) {
    PassOpeningThrough(input);
    while (input.taken < input.frames) {
        const bool blockReady = Stage(input);
        if (fitEnd && remainingInput_ == 0) {
            if (!FitEnd(context)) return;
        } else if (blockReady) {
            RenderBlock(currentBlock_, context);
        }
    }
}

int CorrectionRenderer::RenderWindow(Input& input, const Context& context, int first, int end) {
    PassOpeningThrough(input);
    int position = first;
    while (position < end && input.taken < input.frames) {
        if (Stage(input)) RenderBlock(position++, context);
    }
    return position;
}

int CorrectionRenderer::Deliver(float* const* out, int frames) {
    const int skipped = std::min(countdown_, frames);
    countdown_ -= skipped;
    return skipped == frames ? 0 : output_.MoveTo(out, skipped, frames - skipped);
}

// The opening frames are staged as history, and so would never be rendered.
void CorrectionRenderer::PassOpeningThrough(const Input& input) {
    if (firstOutput_ && output_.Fill() == 0 && openingLeft_ == 0) openingLeft_ = kHistoryFrames;
    const int frames = std::min(openingLeft_, input.frames - input.taken);
    if (frames == 0) return;
    output_.Append(input.channels, input.taken, frames);
    openingLeft_ -= frames;
}

bool CorrectionRenderer::Stage(Input& input) {
    const int wanted = (firstOutput_ ? 2 : 3) * blockFrames_ + kMarginFrames;
    const int frames = std::clamp(wanted - staging_.Fill(), 0, input.frames - input.taken);
    staging_.Append(input.channels, input.taken, frames);
    input.taken += frames;
    remainingInput_ = std::max(0LL, remainingInput_ - frames);
    return staging_.Fill() >= wanted;
}

bool CorrectionRenderer::FitEnd(const Context& context) {
    const Clip& clip = context.clip;
    firstOutput_ = false;
    const long long outputLeft = clip.duration - produced_;
    if (outputLeft == 0) return false;

    const long long clipOrigin = clip.start / blockFrames_ * blockFrames_;
    const long long inputLeft = std::max(0LL, clip.duration + clipOrigin - origin_ - consumed_);
    if (outputLeft < 0) {
        // At a low ratio the output can run further ahead than the splices make up, past the duration. The
        // pass still ends there: what lies beyond it is taken back.
        output_.TakeBack(static_cast<int>(std::min<long long>(-outputLeft, output_.Fill())));
        produced_ = clip.duration;
    } else if (inputLeft == 0) {
        return false;
    } else {
        Stretch(inputLeft, outputLeft, context);
    }
    consumed_ += inputLeft;
    staging_.Drop(static_cast<int>(std::min<long long>(inputLeft, staging_.Fill())));
    return true;
}

void CorrectionRenderer::Stretch(long long inputLeft, long long outputLeft, const Context& context) {
    const double ratio = EndFitRatio(resampler_.Position(), inputLeft, outputLeft);
    context.shownRatio = static_cast<float>(ratio);
    resampler_.SetRamp(ratio, ratio, inputLeft);
    const long long frames =
        std::min<long long>(resampler_.Process(staging_, kHistoryFrames, output_), outputLeft);
    output_.Commit(static_cast<int>(frames));
    produced_ += frames;
}

void CorrectionRenderer::RenderBlock(long long index, const Context& context) {
    firstOutput_ = false;
    const long long blockCount = context.clip.blockCount;
    const int run = static_cast<int>(std::max(0LL, (currentBlock_ + 1) * blockFrames_ - origin_ - consumed_));
    const double ratio = RatioAt(context.track.envelope, index, blockCount);
    context.shownRatio = static_cast<float>(ratio);

    resampler_.SetRamp(ratio, RatioAt(context.track.envelope, index + 1, blockCount - 1), run);
    const int frames = resampler_.Process(staging_, kHistoryFrames, output_);
    output_.Commit(frames);
    produced_ += frames;
    consumed_ += run;

    const int drift = static_cast<int>(std::clamp(produced_ - consumed_, -kMostDrift, kMostDrift));
    const int jump =
        splicer_.Splice(staging_, run, drift, SplicePeriod(context.track.profile, index, blockCount));
    consumed_ += jump;

    const int shortfall = std::max(0, run + kMarginFrames - staging_.Fill());
    staging_.Pad(shortfall);
    staging_.Commit(shortfall);
    staging_.Drop(run + jump);
    AdvanceBlock(context.clip);
}

// At its end the clip loops. Both counters move back with it, which keeps the drift.
void CorrectionRenderer::AdvanceBlock(const Clip& clip) {
    ++currentBlock_;
    if (currentBlock_ * blockFrames_ < clip.start + clip.duration) return;
    const long long firstBlock = clip.start / blockFrames_;
    const long long rewind = (currentBlock_ - firstBlock) * blockFrames_;
    consumed_ -= rewind;
    produced_ -= rewind;
    currentBlock_ = firstBlock;
}

}  // namespace dsp::pitch
