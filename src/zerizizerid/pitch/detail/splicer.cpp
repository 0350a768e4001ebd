/*
 * Corrects the drift between output and input by moving the audio that follows the rendered run.
 * Splice decides whether a jump is due and whether it fits, FindTheBestMatch picks its length from
 * channel 0, and Crossfade applies that same jump to every channel, which keeps them aligned.
 * Positive jumps skip staged input and negative ones go back over it.
 */
#include <zerizizerid/pitch/detail/splicer.h>

#include <algorithm>
#include <cstdlib>

namespace dsp::pitch {
namespace {

int ScaledFrom44100(long long frames, int sampleRate) {
    // At 48000 Hz, 600 becomes 653. The floor of 1 keeps the results usable as divisors.
    return std::max(1, static_cast<int>(frames * sampleRate / 44100));
}

}  // namespace

Splicer::Splicer(const PassFormat& format, int stagingFrames)
    : blockFrames_(format.blockFrames),
      unvoicedLength_(ScaledFrom44100(600, format.sampleRate)),
      driftThreshold_(ScaledFrom44100(800, format.sampleRate)),
      matcher_(2 * stagingFrames),
      abandoned_(stagingFrames) {}

int Splicer::Splice(ChannelQueue& staging, int run, int drift, int period) {
    const bool voiced = period > 0;
    if (std::abs(drift) <= (voiced ? period / 2 : driftThreshold_)) return 0;

    const int length = voiced ? period : unvoicedLength_;
    const int stride = voiced ? period : driftThreshold_;
    const int fadeFrames = (voiced ? std::max(2, period) : length) - 1;
    const int next = kHistoryFrames + run;
    if (fadeFrames > staging.Fill() - next) return 0;
    // The longest jump whose whole fade still lies within the staged frames.
    const int furthest = staging.Fill() - next - fadeFrames;

    // The search may read up to `blockFrames_` + `length` frames past `next`, while the check
    // above guarantees only `length` - 1, hence the 2 extra.
    staging.Pad(blockFrames_ + 2);
    int jump = FindTheBestMatch(staging[0] + next, drift, stride, length, -run, blockFrames_);
    // Without a match, a large drift is still cut by whole strides: a drift of 250 with a period
    // of 100 jumps 200 if that much is staged.
    if (jump == 0 && drift >= stride) jump = std::min(drift, furthest) / stride * stride;
    if (jump == 0 || jump < -run || jump > furthest) return 0;

    for (int c = 0; c < staging.Channels(); ++c) Crossfade(staging[c] + next, jump, fadeFrames, length);
    return jump;
}

int Splicer::FindTheBestMatch(const float* at, int drift, int width, int length, int low, int high) {
    width = std::min(width, high - low);
    int first = drift - width / 2;
    int last = drift + width / 2;
    // The window slides back inside the limits: a drift of 600 with width 100 and a limit of 588
    // searches 488 to 588. A window clipped at the low end stops at 0, so it does not turn into a
    // forward jump.
    if (first < low) {
        first = low;
        last = std::min(low + width, 0);
    } else if (last > high) {
        first = std::max(high - width, 0);
        last = high;
    }

    const bool forced = std::max(std::abs(first), std::abs(last)) > driftThreshold_;
    const int offset = matcher_.Match(at + first, at, last - first + 1, length, forced);
    if (offset < 0) return 0;
    int jump = first + offset;
    if (jump == last) --jump;
    if (jump == first) ++jump;
    return jump;
}

// The history moves along with the read position, so that the interpolator sees no seam.
void Splicer::Crossfade(float* from, int jump, int fadeFrames, int length) {
    // Source and target can overlap, so the old audio is saved before anything is written.
    std::copy_n(from - kHistoryFrames, kHistoryFrames + fadeFrames, abandoned_.data());
    float* to = from + jump;
    std::copy_n(abandoned_.data(), kHistoryFrames, to - kHistoryFrames);
    const float* old = abandoned_.data() + kHistoryFrames;
    const float step = 1 / static_cast<float>(length);
    for (int i = 0; i < fadeFrames; ++i) to[i] = old[i] + (to[i] - old[i]) * static_cast<float>(i + 1) * step;
}

}  // namespace dsp::pitch
