#include <zerizizerid/stretch/dezido/detail/vocoder/transient_scheduler.h>

#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace dsp::stretch::dezido {
namespace {

using Direction = BarkSpectrum::Direction;

constexpr float kOnsetSensitivity = 1;
constexpr unsigned kSearchFrames = 2000;

/// Earlier onsets belong to the opening passage.
constexpr double kEarliestOnsetSeconds = 0.01;

/// How near an onset must be to be planned for: from normal frames, and from the end of a passage.
constexpr float kPlanningSeconds = 0.05f;
constexpr float kFollowUpSeconds = 0.1f;

/// A side of a passage has a tenth of its full length when the next onset is near, and all when it is far.
constexpr float kNearOnsetSeconds = 0.02f;
constexpr float kFarOnsetSeconds = 0.15f;
constexpr float kFixedSideShare = 0.1f;
constexpr float kVariableSideShare = 0.9f;

/// How much of the way from the last passage, and from the last onset, a following passage may take.
constexpr double kRoomShare = 0.9;
constexpr double kGapShare = 0.8;

/// Below this ratio the input hop of a single-band mode is too long to serve as an output hop.
constexpr double kStrongCompression = 0.5;

int Rounded(double x) {
    return RoundToInt32(static_cast<float>(x));
}

}  // namespace

/// The frame being scheduled, and the onsets around it.
class TransientScheduler::Situation {
public:
    Situation(const Frame& frame, const PositionMap& positionMap, const BarkSpectrum& barkSpectrum)
        : geometry(frame.geometry),
          hops(frame.hops),
          map(positionMap),
          onsets(barkSpectrum),
          ratio(positionMap.timeRatio),
          inputPos(frame.inputPos),
          outputPos(frame.outputPos) {}

    /// The hop of both input and output within a passage.
    int PassageHop() const {
        return geometry.IsSingleBand() && ratio < kStrongCompression ? hops.synthesisHop : hops.analysisHop;
    }

    std::int64_t NextOnset() const { return Neighbour(inputPos, Direction::kForward); }
    std::int64_t StrongestOnsetWithin(double samples) const {
        return onsets.FindStrongestOnset(inputPos, Rounded(samples));
    }
    bool IsWithin(std::int64_t onset, float seconds) const {
        return onset - inputPos < RoundToInt32(seconds * geometry.Rate());
    }

    /// In samples; a second if there is no neighbour.
    std::int64_t GapToNeighbour(std::int64_t onset, Direction direction) const {
        const std::int64_t neighbour = Neighbour(onset, direction);
        return neighbour == BarkSpectrum::kNoOnset ? geometry.sampleRate : std::abs(onset - neighbour);
    }

    /// The frames of a passage for which the onset's neighbour leaves room.
    int SideFrames(std::int64_t onset, Direction direction) const {
        const float seconds = static_cast<float>(GapToNeighbour(onset, direction)) / geometry.Rate();
        const float share =
            LinearRamp(seconds, kNearOnsetSeconds, kFarOnsetSeconds) * kVariableSideShare + kFixedSideShare;
        return ClampToSpan(RoundToInt32(share * static_cast<float>(hops.transientSpanFrames)));
    }
    int ClampToSpan(int frames) const { return ClampInt(frames, 1, hops.transientSpanFrames); }

    /// How far the output, and the input, are from the point `lead` samples before the onset.
    double OutputDistance(std::int64_t onset, double lead) const {
        return map.InputToOutput(static_cast<double>(onset)) - lead - static_cast<double>(outputPos);
    }
    double InputDistance(std::int64_t onset, double lead) const {
        return static_cast<double>(onset - inputPos) - lead;
    }

    const FrameGeometry& geometry;
    const NominalHops& hops;
    const PositionMap& map;
    const BarkSpectrum& onsets;
    const double ratio;
    const std::int64_t inputPos;
    const std::int64_t outputPos;

private:
    std::int64_t Neighbour(std::int64_t position, Direction direction) const {
        return onsets.FindNearestOnset(position, true, kOnsetSensitivity, direction, kSearchFrames);
    }
};

void TransientScheduler::Init(const NominalHops& hops) {
    *this = {};
    transientFrames_ = hops.transientSpanFrames;
    transientExtraAdvance_ = std::int64_t{transientFrames_} * (hops.analysisHop - hops.synthesisHop);
}

FramePlan TransientScheduler::Schedule(const Frame& frame, const PositionMap& map,
                                       const BarkSpectrum& onsets) {
    const Situation now{frame, map, onsets};
    FramePlan plan{.inputHop = frame.hops.analysisHop, .outputHop = frame.hops.synthesisHop, .state = state_};
    switch (state_) {
        case TransientState::kNormal:
            plan.plannedPassage =
                now.ratio > 1 ? PlanStretchedPassage(now) : PlanCompressedPassage(now, plan);
            break;
        case TransientState::kLeadIn: FollowLeadIn(plan); break;
        case TransientState::kTransient: FollowPassage(now, plan); break;
        case TransientState::kRecovery: FollowRecovery(plan); break;
    }
    plan.transientFrames = transientFrames_;
    return plan;
}

/// Takes the leg's next hops, and tells whether they are its last. The input always moves on.
bool TransientScheduler::Follow(Leg& leg, FramePlan& plan) {
    const bool isLast = ++leg.framesDone >= leg.frames;
    plan.inputHop = std::max<std::int64_t>(1, leg.inputHop + (isLast ? leg.inputRemainder : 0));
    plan.outputHop = leg.outputHop;
    return isLast;
}

void TransientScheduler::FollowLeadIn(FramePlan& plan) {
    if (!Follow(leadIn_, plan)) return;
    state_ = TransientState::kTransient;
    transientFrameCount_ = 0;
}

void TransientScheduler::FollowRecovery(FramePlan& plan) {
    if (Follow(recovery_, plan)) state_ = TransientState::kNormal;
}

void TransientScheduler::FollowPassage(const Situation& now, FramePlan& plan) {
    plan.inputHop = plan.outputHop = now.PassageHop();
    plan.atPassageMiddle = ++transientFrameCount_ == transientFrames_ / 2;
    if (transientFrameCount_ < transientFrames_) return;

    state_ = now.ratio > 1 && recovery_.frames != 0 ? TransientState::kRecovery : TransientState::kNormal;
    recovery_.framesDone = 0;
    plan.inputHop += transientExtraAdvance_;
    if (now.ratio > 1) plan.plannedPassage = PlanFollowingPassage(now);
    if (now.ratio < 1) {
        const double onMap = now.map.OutputToInput(static_cast<double>(now.outputPos + plan.outputHop));
        plan.inputHop = SaturatingCast<std::int64_t>(onMap) - now.inputPos;
    }
}

bool TransientScheduler::PlanStretchedPassage(const Situation& now) {
    const std::int64_t onset = now.NextOnset();
    if (!IsNew(onset) || !now.IsWithin(onset, kPlanningSeconds)) return false;
    if (static_cast<double>(onset) <= kEarliestOnsetSeconds * now.geometry.sampleRate) return false;

    PlanLeadIn(now, onset, now.SideFrames(onset, Direction::kBackward));

    // The recovery mirrors the lead-in, and takes up whatever input the whole manoeuvre would miss.
    const std::int64_t passage = std::int64_t{now.hops.analysisHop} * transientFrames_;
    const std::int64_t output = passage + 2 * leadIn_.outputHop * leadIn_.frames;
    const std::int64_t input = passage + 2 * leadIn_.inputHop * leadIn_.frames;
    PlanRecovery(leadIn_.frames, Rounded(static_cast<double>(output) / now.ratio) - input);
    return true;
}

/// An onset soon after a passage gets its lead-in in place of that passage's recovery.
bool TransientScheduler::PlanFollowingPassage(const Situation& now) {
    const std::int64_t onset = now.NextOnset();
    if (!IsNew(onset) || !now.IsWithin(onset, kFollowUpSeconds)) return false;

    const double room =
        std::min(kRoomShare * now.InputDistance(onset, 0),
                 kGapShare * static_cast<double>(now.GapToNeighbour(onset, Direction::kBackward)));
    const double lead = PlanLeadIn(now, onset, now.ClampToSpan(SaturatingCast(room / now.hops.analysisHop)));

    // At the lead-in's hops, the recovery lasts until the input is back on the map. Hops that run parallel to
    // the map would never get there.
    const double tail = static_cast<double>(now.hops.analysisHop) * transientFrames_ - lead;
    const auto inputHop = static_cast<double>(leadIn_.inputHop);
    const auto outputHop = static_cast<double>(leadIn_.outputHop);
    const double exactFrames = (tail / now.ratio - tail) / (inputHop - outputHop / now.ratio);
    const bool converges = exactFrames >= 1 && exactFrames <= std::numeric_limits<int>::max();
    const int frames = converges ? static_cast<int>(exactFrames) : 1;

    const double onMap = static_cast<double>(onset) + (tail + frames * outputHop) / now.ratio;
    const double reached = static_cast<double>(onset) + tail + frames * inputHop;
    PlanRecovery(frames, RoundPosition(onMap) - RoundPosition(reached));
    return true;
}

/// Returns the samples by which the passage starts before the onset, in input and output alike.
double TransientScheduler::PlanLeadIn(const Situation& now, std::int64_t onset, int framesBefore) {
    state_ = TransientState::kLeadIn;
    lastOnsetPos_ = onset;
    transientFrames_ = (framesBefore + now.SideFrames(onset, Direction::kForward) + 1) / 2;
    transientExtraAdvance_ = 0;

    const double lead = 0.5 * framesBefore * now.hops.analysisHop;
    const double outputDistance = now.OutputDistance(onset, lead);
    const int frames = std::max(1, Rounded(outputDistance / now.hops.synthesisHop));
    leadIn_ = {.frames = frames,
               .inputHop = Rounded(now.InputDistance(onset, lead) / frames),
               .outputHop = Rounded(outputDistance / frames)};
    return lead;
}

/// The lead-in's hops again, with `missingInput` spread over them.
void TransientScheduler::PlanRecovery(int frames, std::int64_t missingInput) {
    recovery_ = {.frames = frames,
                 .inputHop = leadIn_.inputHop + missingInput / frames,
                 .outputHop = leadIn_.outputHop,
                 .inputRemainder = missingInput % frames};
}

bool TransientScheduler::PlanCompressedPassage(const Situation& now, FramePlan& plan) {
    const double nextFrame = now.hops.synthesisHop / now.ratio;
    const float halfHop = static_cast<float>(now.hops.analysisHop) * 0.5f;
    const float longestSide = halfHop * static_cast<float>(now.hops.transientSpanFrames);
    const std::int64_t candidate = now.StrongestOnsetWithin(nextFrame + longestSide / now.ratio);
    transientFrames_ = now.SideFrames(candidate, Direction::kBoth);

    const std::int64_t onset = now.StrongestOnsetWithin(double{halfHop} * transientFrames_ + nextFrame);
    const float earliest = static_cast<float>(kEarliestOnsetSeconds) * now.geometry.Rate();
    if (!IsNew(onset) || static_cast<float>(onset) <= earliest) return false;

    state_ = TransientState::kTransient;
    lastOnsetPos_ = onset;
    transientFrameCount_ = 0;
    transientFrames_ =
        std::max(1, SaturatingCast(now.InputDistance(onset, 0) * 2 * now.ratio / now.PassageHop()));

    const double lead = 0.5 * now.PassageHop() * transientFrames_;
    plan.inputHop = Rounded(now.InputDistance(onset, lead));
    plan.outputHop = Rounded(now.OutputDistance(onset, lead));
    transientExtraAdvance_ = Rounded(lead / now.ratio - lead);
    return true;
}

}  // namespace dsp::stretch::dezido
