#pragma once

#include <zerizizerid/stretch/dezido/detail/pitch/pitch_candidate.h>

#include <array>
#include <cstdint>
#include <vector>

namespace dsp::stretch::dezido {

/// Chooses one pitch candidate per hop: the one on the least-cost path through the hops that follow it.
/// Jumps in pitch and doubtful candidates cost; a choice once made is final.
///
/// The latest hops lie in slots, the oldest in slot 0. Only Init() allocates.
class PitchLattice {
public:
    static constexpr int kCandidates = 6;
    using Candidates = std::array<PitchCandidate, kCandidates>;

    /// Decides each hop `lookback` (below `slots`) hops after it was added. The confidence of a choice is
    /// the mean along the path over `confidenceReach` hops to each side.
    void Init(int slots, int lookback, int confidenceReach);

    /// Adds a hop and decides an earlier one; until there is one old enough, it decides the very first hop
    /// anew. `onset`, from 0 to 1, makes a jump into this hop cheaper.
    void Add(const Candidates& candidates, float onset);

    /// The choice for hop number `hop`, moved by `fraction` towards the next hop's if that is made. A hop
    /// older than the slots counts as the oldest. One that is still undecided reads as the first choice ever
    /// made, and as zeros before that.
    PitchCandidate Lookup(std::int64_t hop, double fraction) const;

private:
    using Costs = std::array<float, kCandidates>;

    struct Slot {
        Candidates candidates{};
        std::array<Costs, kCandidates> stepCosts{};  ///< To [this hop's candidate] from [the previous hop's].
        Costs pathCosts{};
        std::array<int, kCandidates> predecessors{};
        PitchCandidate choice;
    };

    int NewestSlot() const { return static_cast<int>(slots_.size()) - 1; }
    std::size_t RingIndex(int slot) const;
    Slot& At(int slot) { return slots_[RingIndex(slot)]; }
    const Slot& At(int slot) const { return slots_[RingIndex(slot)]; }

    void Append(const Candidates& candidates, float onset);
    void FindPathsFrom(int start);
    void Decide(int slot);
    float ConfidenceUpTo(int slot, int node) const;

    std::vector<Slot> slots_;
    std::size_t oldest_ = 0;
    std::int64_t hops_ = 0;
    int lookback_ = 0;
    int confidenceReach_ = 0;
};

}  // namespace dsp::stretch::dezido
