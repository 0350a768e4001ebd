#pragma once

#include <zerizizerid/stretch/dezido/detail/onset/bark_spectrum.h>
#include <zerizizerid/stretch/dezido/detail/position_map.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/frame.h>

#include <cstdint>

namespace dsp::stretch::dezido {

/// Chooses the hops of every frame so that a short passage around each onset keeps its own speed, and the
/// onset still sounds where the position map puts it.
///
/// When stretching, a lead-in before the passage and a recovery after it make up for the missing stretch.
/// When compressing, the input jumps to the passage and back onto the map. It needs onsets but no audio, and
/// never allocates.
class TransientScheduler {
public:
    /// Starts a stream with its opening passage.
    void Init(const NominalHops& hops);

    /// Decides on the frame at the positions of `frame`, and moves on to the state for the next one.
    FramePlan Schedule(const Frame& frame, const PositionMap& map, const BarkSpectrum& onsets);

    TransientState GetState() const { return state_; }
    void SetState(TransientState state) { state_ = state; }

    /// In a lead-in or a passage, which a jump of the input would spoil.
    bool IsCommitted() const {
        return state_ == TransientState::kLeadIn || state_ == TransientState::kTransient;
    }

private:
    class Situation;

    /// A run of frames with equal hops, but for a remainder in the last input hop.
    struct Leg {
        int frames = 0;
        int framesDone = 0;
        std::int64_t inputHop = 0;
        std::int64_t outputHop = 0;
        std::int64_t inputRemainder = 0;
    };

    void FollowLeadIn(FramePlan& plan);
    void FollowPassage(const Situation& now, FramePlan& plan);
    void FollowRecovery(FramePlan& plan);
    static bool Follow(Leg& leg, FramePlan& plan);

    bool PlanStretchedPassage(const Situation& now);
    bool PlanFollowingPassage(const Situation& now);
    bool PlanCompressedPassage(const Situation& now, FramePlan& plan);

    bool IsNew(std::int64_t onset) const { return onset != BarkSpectrum::kNoOnset && onset != lastOnsetPos_; }
    double PlanLeadIn(const Situation& now, std::int64_t onset, int framesBefore);
    void PlanRecovery(int frames, std::int64_t missingInput);

    TransientState state_ = TransientState::kTransient;
    Leg leadIn_;
    Leg recovery_;
    int transientFrames_ = 0;
    int transientFrameCount_ = 0;

    /// Added to the input hop of the frame that ends a passage.
    std::int64_t transientExtraAdvance_ = 0;
    std::int64_t lastOnsetPos_ = BarkSpectrum::kNoOnset;
};

}  // namespace dsp::stretch::dezido
