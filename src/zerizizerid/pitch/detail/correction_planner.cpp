/*
 * Plans pitch ratios from measured wavelengths, either for a whole timeline or one block at a
 * time. CalculateCorrections runs each repair over all blocks before the next, then computes,
 * cleans, gates and smooths the ratios. SmoothWaveLength and SmoothCorrections stagger such steps
 * behind the newest block, so that each finds its neighbours ready. For a given block
 * SmoothWaveLength must come first, as it writes the ratio that SmoothCorrections cleans. The
 * caller's smoother carries the history from one step to the next.
 */
#include <zerizizerid/pitch/detail/correction_planner.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>

namespace dsp::pitch {
namespace {

using Profile = std::vector<float>;

/// How far the steps over the sliding window trail the newest block.
constexpr std::size_t kStepLag = 4;

enum class Relation { kUnrelated, kSame, kOctave, kNear, kNearOctave };

// Tolerances are fractions of the shorter wavelength: 100 is the same as 109, near 115, an octave
// from 210 and nearly one from 230. Two unvoiced blocks (0 and 0) count as the same, a voiced and
// an unvoiced one as unrelated.
Relation CompareWaveLengths(float a, float b) {
    const auto [shorter, longer] = std::minmax(a, b);
    const float fromUnison = std::abs(shorter - longer);
    const float fromOctave = std::abs(shorter - longer / 2);
    if (fromUnison <= shorter / 10) return Relation::kSame;
    if (fromOctave <= shorter / 10) return Relation::kOctave;
    if (fromUnison < shorter / 5) return Relation::kNear;
    return fromOctave < shorter / 5 ? Relation::kNearOctave : Relation::kUnrelated;
}

bool StandsAlone(const Profile& profile, std::size_t block) {
    return CompareWaveLengths(profile[block - 1], profile[block]) == Relation::kUnrelated &&
           CompareWaveLengths(profile[block], profile[block + 1]) == Relation::kUnrelated;
}

/// Bridges a block that agrees with neither neighbour while they agree with each other.
void FixTriple(Profile& profile, std::size_t block) {
    float& before = profile[block - 1];
    float& after = profile[block + 1];
    if (!StandsAlone(profile, block) || !(before > 0 && after > 0)) return;
    const Relation relation = CompareWaveLengths(before, after);
    if (relation == Relation::kUnrelated) return;
    // The longer neighbour is itself halved in the profile, even if the block then stays as it is.
    // For 100, 37, 204 the last becomes 102 and the middle 101.
    if (relation == Relation::kOctave || relation == Relation::kNearOctave)
        (before <= after ? after : before) /= 2;
    const float mean = (before + after) / 2;
    if (relation == Relation::kSame || relation == Relation::kOctave || profile[block] < mean)
        profile[block] = mean;
}

/// Drops a voiced block among unvoiced ones, and fills an unvoiced one between voiced ones.
void FixGap(Profile& profile, std::size_t block) {
    const float before = profile[block - 1];
    const float after = profile[block + 1];
    // Working in place from left to right, this also erases a pair: in 0, 100, 102, 0 the first
    // goes because of the 0 two blocks on, and the second then has unvoiced blocks on both sides.
    if (before == 0 && (after == 0 || profile[block + 2] == 0)) profile[block] = 0;
    if (profile[block] == 0 && before > 0 && after > 0) profile[block] = (before + after) / 2;
}

/// Lifts a wavelength that is far shorter than its voiced neighbours.
void FixOutlier(Profile& profile, std::size_t block) {
    if (!StandsAlone(profile, block)) return;
    const float before = profile[block - 1];
    const float after = profile[block + 1];
    float& wavelength = profile[block];
    if (before > wavelength && after > wavelength)
        wavelength = (before + after) / 2;
    else if (before > wavelength && after == 0)
        wavelength = before;
    else if (before == 0 && after > wavelength)
        wavelength = after;
}

double NeighbourAverage(double farBefore, double before, double after, double farAfter) {
    // The weights sum to 1, so equal neighbours give their own value.
    return 0.2 * (farBefore + farAfter) + 0.3 * (before + after);
}

void ReplaceOutlyingRatio(BlockTrack& track, std::size_t block) {
    std::vector<double>& ratios = track.envelope;
    // Blocks before the start count as uncorrected. Among neighbours of 1, a ratio of 1.4 stays
    // and 1.6 becomes 1.
    const auto earlier = [&](std::size_t by) { return block >= by ? ratios[block - by] : 1.0; };
    const double expected = NeighbourAverage(earlier(2), earlier(1), ratios[block + 1], ratios[block + 2]);
    if (std::abs(expected - ratios[block]) > std::abs(expected) / 2) {
        ratios[block] = expected;
        track.profile[block] = 0;
    }
}

double Gated(double ratio, int rangeCents) {
    return IsOffTune(ratio, rangeCents) ? ratio : 1;
}

}  // namespace

CorrectionSmoother::CorrectionSmoother(int halfWidth) : taps_(2 * halfWidth + 1) {
    assert(halfWidth >= 0 && halfWidth <= kMaxHalfWidth);
    history_.fill(1);
    // A half-width of 2 gives 0.5, 1.5, 2.5, 1.5, 0.5 before scaling; 0 gives a single weight,
    // which passes ratios through.
    for (int tap = 0; tap < taps_; ++tap) weights_[tap] = halfWidth + 0.5 - std::abs(halfWidth - tap);
    const double sum = std::accumulate(weights_.begin(), weights_.end(), 0.0);
    for (double& weight : weights_) weight /= sum;
}

double CorrectionSmoother::Push(double ratio) {
    // The shift returns the end of what it moved, which is the slot for the newest ratio. With one
    // tap nothing moves and that is slot 0.
    const auto end = history_.begin() + taps_;
    *std::shift_left(history_.begin(), end, 1) = ratio;

    // The weights sum to 1 only within rounding, and the renderer passes audio untouched only at exactly 1.
    if (std::all_of(history_.begin(), end, [](double past) { return past == 1; })) return 1;
    return std::inner_product(history_.begin(), end, weights_.begin(), 0.0);
}

void CorrectionPlanner::CalculateCorrections(std::size_t count, BlockTrack& track) const {
    constexpr std::size_t kNeutralTail = 4;
    Profile& profile = track.profile;
    std::vector<double>& envelope = track.envelope;
    const std::size_t profileSize = profile.size();
    // The added blocks are 0, hence unvoiced. The old size is restored only after
    // ReplaceOutlyingRatio, which still writes to the profile.
    profile.resize(std::max(profileSize, count));
    envelope.resize(std::max(envelope.size(), count + kNeutralTail));

    for (std::size_t block = 1; block + 1 < count; ++block) FixTriple(profile, block);
    for (std::size_t block = 1; block + 2 < count; ++block) FixGap(profile, block);
    for (std::size_t block = 1; block + 1 < count; ++block) FixOutlier(profile, block);

    for (std::size_t block = 0; block < count; ++block)
        envelope[block] = GetCorrectRatio(profile[block], sampleRate, scale);
    // ReplaceOutlyingRatio reads two ratios ahead, so the last blocks need these ones after them.
    std::fill_n(&envelope[count], kNeutralTail, 1.0);
    for (std::size_t block = 0; block < count; ++block) ReplaceOutlyingRatio(track, block);
    profile.resize(profileSize);

    CorrectionSmoother smoother(halfWidth);
    const std::size_t lag = halfWidth;
    // The extra `lag` rounds push ones to flush the smoother. With a half-width of 2, the result
    // for block 0 comes out at block 2, and each slot is read before it is overwritten.
    for (std::size_t block = 0; block < count + lag; ++block) {
        const double smoothed = smoother.Push(block < count ? Gated(envelope[block], rangeCents) : 1);
        if (block >= lag) envelope[block - lag] = smoothed;
    }
}

void CorrectionPlanner::SmoothWaveLength(std::size_t newest, BlockTrack& track) const {
    if (track.entries <= kStepLag || track.entries <= newest + 3) return;
    // Each repair trails the one before, so it reads only blocks that the earlier repair has
    // finished with. Block 10 is the centre of FixTriple at `newest` 9, of FixGap at 12 and of
    // FixOutlier at 13, and gets its ratio at 14.
    FixTriple(track.profile, newest + 1);
    if (newest >= 3) FixGap(track.profile, newest - 2);
    if (newest < kStepLag) return;
    FixOutlier(track.profile, newest - 3);
    const std::size_t block = newest - kStepLag;
    track.envelope[block] = GetCorrectRatio(track.profile[block], sampleRate, scale);
}

void CorrectionPlanner::SmoothCorrections(std::size_t newest, BlockTrack& track,
                                          CorrectionSmoother& smoother) const {
    if (newest < kStepLag) return;
    const std::size_t block = newest - kStepLag;
    ReplaceOutlyingRatio(track, block);
    track.envelope[block] = Gated(track.envelope[block], rangeCents);
    const double smoothed = smoother.Push(track.envelope[block]);
    const std::size_t lag = halfWidth;
    // The first `halfWidth` results belong before block 0 and are discarded, but their pushes
    // still fill the history.
    if (block >= lag) track.envelope[block - lag] = smoothed;
}

}  // namespace dsp::pitch
