#pragma once

#include <zerizizerid/stretch/zavor/detail/analysis.h>
#include <zerizizerid/stretch/zavor/detail/grain_mixer.h>
#include <zerizizerid/stretch/zavor/detail/grain_windows.h>

#include <span>

namespace dsp::stretch::zavor {

/// Walks through the source a period at a time and hands the mixer one grain for each, repeating or skipping
/// periods to keep time. Ahead of a transient it settles all the time owed in one splice, so that the attack
/// is played once and intact.
class GrainScheduler {
public:
    GrainScheduler(const Sound& sound, const Analysis& analysis, const GrainWindows& windows,
                   GrainMixer& mixer);

    /// Sets the ratio of synthesis time to source time. What is scheduled beyond `readPosition` keeps the
    /// old ratio, so the difference becomes time owed.
    void SetProduct(float product, double readPosition);

    /// Emits every grain that starts before `target`, as far as the analysis has got.
    void Synthesize(Frames target);

private:
    /// Where one grain fades into the next.
    struct Mark {
        Frames source = 0;
        Frames synth = 0;
        int windowClass = 0;
        Frames span = 0;      ///< The room for the window, whose rising half is the cross-fade.
        bool splice = false;  ///< The cross-fade is half as long, and begins right at the mark.
        float gain = 1;
        bool fadesIn = false;
    };

    Frames CurrentFrame() const;
    int TakeWindowClass(const AnalysisFrame& frame);
    bool SpliceAtTransient(Frames period);
    void RepeatBeforeTransient(Frames period, Frames owed);
    void DropBeforeTransient(Frames period, Frames owed);
    void PassPeriod(Frames period);
    void RepeatPeriod(const AnalysisFrame& frame, float nextRms, int windowClass);
    void PlaceSplice(Frames source, Frames synth, Frames span);
    void PlaceGrain(Mark mark);
    Grain GrainUpTo(const Mark& next) const;
    std::span<const float> WindowOf(const Mark& mark) const;

    Sound sound_;
    const Analysis& analysis_;
    const GrainWindows& windows_;
    GrainMixer& mixer_;

    float product_ = 1;
    Frames sourcePos_ = 0;
    Frames synthPos_ = 0;
    Frames synthesized_ = 0;   ///< The start of the newest grain.
    double driftSeconds_ = 0;  ///< Synthesis time owed; negative when the synthesis is ahead.
    bool skip_ = false;
    bool afterTransient_ = false;
    bool started_ = false;
    Frames lastTransient_ = TransientDetector::kNone;
    Mark previous_;
};

}  // namespace dsp::stretch::zavor
