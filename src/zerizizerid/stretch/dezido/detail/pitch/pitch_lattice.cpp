/*
 * Runs a Viterbi search over the candidates of recent hops. Add() writes the new hop over the
 * oldest slot, rebuilds the path costs from the due hop to the newest, then walks back from the
 * cheapest end to fix the due hop's choice. The pruned costs that Decide() leaves in the slot
 * after it are where a later search starts, so these steps must keep their order. Lookup() reads
 * only the choices.
 */
#include <zerizizerid/stretch/dezido/detail/pitch/pitch_lattice.h>

#include <algorithm>
#include <cassert>

namespace dsp::stretch::dezido {
namespace {

constexpr float kUnreachable = 1e12f;
constexpr float kCostPerMel = 1.6f;
constexpr float kDoubtCost = 48;
constexpr float kBaseConfidence = 0.2f;

// The base confidence keeps the division finite: two candidates of confidence 0 cost 48 / 0.2 =
// 240, two of confidence 1 about 22. A jump of 100 mel adds 160 without an onset and 60 with a
// full one.
float StepCost(const PitchCandidate& from, const PitchCandidate& to, float onset) {
    return std::abs(from.mel - to.mel) * (kCostPerMel - onset) +
           kDoubtCost / (from.confidence + kBaseConfidence + to.confidence);
}

/// The first of the cheapest nodes offered, or node 0 if none can be reached.
struct Cheapest {
    void Offer(int otherNode, float otherCost) {
        node = otherCost < cost ? otherNode : node;
        cost = std::min(cost, otherCost);
    }

    int node = 0;
    float cost = kUnreachable;
};

Cheapest CheapestOf(std::span<const float> costs) {
    Cheapest cheapest;
    for (int node = 0; node < std::ssize(costs); ++node) cheapest.Offer(node, costs[node]);
    return cheapest;
}

}  // namespace

void PitchLattice::Init(int slots, int lookback, int confidenceReach) {
    assert(0 <= lookback && lookback < slots);
    slots_.assign(slots, Slot{});
    oldest_ = 0;
    hops_ = 0;
    lookback_ = lookback;
    confidenceReach_ = confidenceReach;
}

void PitchLattice::Add(const Candidates& candidates, float onset) {
    // Worked out before Append() counts the new hop. With a look-back of 3, the first four calls
    // decide the first hop, and the fifth decides the second.
    const int due = NewestSlot() - static_cast<int>(std::min<std::int64_t>(hops_, lookback_));
    Append(candidates, onset);
    FindPathsFrom(due);
    Decide(due);
}

PitchCandidate PitchLattice::Lookup(std::int64_t hop, double fraction) const {
    const auto slot =
        static_cast<int>(std::clamp<std::int64_t>(hop - hops_, -std::ssize(slots_), -1) + std::ssize(slots_));
    const PitchCandidate& here = At(slot).choice;
    // The latest decided slot has no decided neighbour to blend with, and the slots after it hold
    // only inherited choices.
    if (slot >= NewestSlot() - lookback_) return here;

    const PitchCandidate& next = At(slot + 1).choice;
    const auto blend = [fraction](float a, float b) { return static_cast<float>(a + fraction * (b - a)); };
    return {blend(here.frequency, next.frequency), blend(here.mel, next.mel),
            blend(here.confidence, next.confidence)};
}

std::size_t PitchLattice::RingIndex(int slot) const {
    const std::size_t index = oldest_ + static_cast<std::size_t>(slot);
    return index < slots_.size() ? index : index - slots_.size();
}

void PitchLattice::Append(const Candidates& candidates, float onset) {
    // The new slot inherits the path and the choice of the one before until it gets its own.
    Slot added = At(NewestSlot());
    // The copy still holds the previous hop's candidates here, so the step costs must be filled in
    // before those are replaced.
    for (int to = 0; to < kCandidates; ++to) {
        for (int from = 0; from < kCandidates; ++from)
            added.stepCosts[to][from] = StepCost(added.candidates[from], candidates[to], onset);
    }
    added.candidates = candidates;

    slots_[oldest_] = added;
    if (++oldest_ == slots_.size()) oldest_ = 0;
    ++hops_;
}

void PitchLattice::FindPathsFrom(int start) {
    Costs& startCosts = At(start).pathCosts;
    // Only differences between costs matter. Taking off the lowest keeps the sums from growing
    // over a long stream until float loses the small steps.
    const float lowest = CheapestOf(startCosts).cost;
    for (float& cost : startCosts) cost -= lowest;

    for (int slot = start + 1; slot <= NewestSlot(); ++slot) {
        const Costs before = At(slot - 1).pathCosts;
        Slot& current = At(slot);
        for (int to = 0; to < kCandidates; ++to) {
            Cheapest way;
            for (int from = 0; from < kCandidates; ++from)
                way.Offer(from, before[from] + current.stepCosts[to][from]);
            current.pathCosts[to] = way.cost;
            current.predecessors[to] = way.node;
        }
    }
}

void PitchLattice::Decide(int slot) {
    int node = CheapestOf(At(NewestSlot()).pathCosts).node;
    float confidence = 0;
    for (int later = NewestSlot(); later > slot; --later) {
        Slot& step = At(later);
        if (later - slot <= confidenceReach_) confidence += step.candidates[node].confidence;
        if (later == slot + 1) {
            // The next decision starts here, and must continue this path.
            const float kept = step.pathCosts[node];
            // While the first hop is still being decided anew, the next FindPathsFrom() overwrites
            // this pruning. It takes hold once the due hop moves on.
            step.pathCosts.fill(kUnreachable);
            step.pathCosts[node] = kept;
        }
        node = step.predecessors[node];
    }

    Slot& decided = At(slot);
    decided.choice = decided.candidates[node];
    // With a reach of 3, the sum covers three later hops, this one and three earlier ones, hence
    // the division by 7.
    decided.choice.confidence =
        (confidence + ConfidenceUpTo(slot, node)) / static_cast<float>(2 * confidenceReach_ + 1);
}

/// The summed confidence of `node` and of those within reach before it; 0 if the slots do not go so far back.
float PitchLattice::ConfidenceUpTo(int slot, int node) const {
    if (slot < confidenceReach_) return 0;
    float sum = 0;
    for (int earlier = slot; earlier >= slot - confidenceReach_; --earlier) {
        sum += At(earlier).candidates[node].confidence;
        node = At(earlier).predecessors[node];
    }
    return sum;
}

}  // namespace dsp::stretch::dezido
