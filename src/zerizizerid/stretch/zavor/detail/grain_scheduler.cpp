/*
 * Turns the analysed source into grains whose spacing gives the wanted ratio of synthesis to
 * source time. Synthesize takes the analysis frame at sourcePos_, then either splices ahead of a
 * transient or passes one period and repeats it as needed. Each step moves sourcePos_ and
 * synthPos_ and books the difference between wanted and actual synthesis time in driftSeconds_,
 * which decides the next repeat or skip. Every step places marks, and a grain goes to the mixer
 * only when the mark after it is known.
 */
#include <zerizizerid/stretch/zavor/detail/grain_scheduler.h>

#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <array>
#include <utility>

namespace dsp::stretch::zavor {
namespace {

constexpr float kTolerableOffsetSeconds = 0.005f;
constexpr int kShortestAdvancesPerWindow = 100;

/// Later repeats of a period lean more towards the level that follows it.
float RepeatGain(int repeat, float rms, float nextRms) {
    // With rms 0.2 and nextRms 0.1, the first repeat gets 0.6 + 0.4 * 0.5 = 0.8 and the fifth 0.1
    // + 0.9 * 0.5 = 0.55. The clamp keeps a sudden attack from boosting a repeat beyond 1.25.
    constexpr std::array kOwnShare = {0.6f, 0.4f, 0.3f, 0.2f, 0.1f};
    if (rms == 0) return 1;
    const float share = kOwnShare[std::min<std::size_t>(repeat, kOwnShare.size() - 1)];
    return utility::Clamped(share + (1 - share) * nextRms / rms, 0.25f, 1.25f);
}

}  // namespace

GrainScheduler::GrainScheduler(const Sound& sound, const Analysis& analysis, const GrainWindows& windows,
                               GrainMixer& mixer)
    : sound_(sound), analysis_(analysis), windows_(windows), mixer_(mixer) {}

void GrainScheduler::SetProduct(float product, double readPosition) {
    if (product == product_) return;
    const double ahead = static_cast<double>(synthPos_) - readPosition + sound_.sampleRate * driftSeconds_;
    // Dividing by the old product turns the synthesis time ahead back into source time, so
    // product_ must be replaced afterwards. Going from 1 to 2 with 4800 frames ahead at 48 kHz and
    // no drift leaves 0.1 s owed.
    driftSeconds_ += (product - product_) * ahead / product_ / sound_.sampleRate;
    product_ = product;
}

void GrainScheduler::Synthesize(Frames target) {
    while (synthesized_ < target) {
        const Frames index = CurrentFrame();
        // Without a finished frame there is no period to go by; the positions stay put and a later
        // call resumes here.
        if (index >= analysis_.FramesAnalysed()) return;
        const AnalysisFrame& frame = analysis_.AllFrames()[index];
        const int windowClass = TakeWindowClass(frame);
        // A splice moves sourcePos_, so the frame has to be looked up afresh.
        if (SpliceAtTransient(frame.period)) continue;

        PassPeriod(frame.period);
        // The next period is skipped once the synthesis is more than half a period ahead. With a
        // product of 0.6 and 10 ms periods, the drift after each step is -4, -8, -2 (skipped), -6
        // and 0 ms (skipped): three periods in five are played.
        skip_ = product_ < 1 && 2 * driftSeconds_ < -(frame.period / sound_.sampleRate);
        if (product_ >= 1) RepeatPeriod(frame, analysis_.AllFrames()[index + 1].rms, windowClass);
    }
}

Frames GrainScheduler::CurrentFrame() const {
    const auto nearest =
        RoundHalfUp<Frames>(static_cast<float>(analysis_.Lead() + sourcePos_) / analysis_.Hop());
    // Stops one short of the last frame, because Synthesize also reads the frame that follows.
    return std::min<Frames>(nearest, std::ssize(analysis_.AllFrames()) - 2);
}

// The first period after a splice counts as the steadiest class, whatever the analysis says.
// Reading the flag clears it.
int GrainScheduler::TakeWindowClass(const AnalysisFrame& frame) {
    // The class matters to repeats alone, and so only while the sound is being lengthened.
    return std::exchange(afterTransient_, false) ? kClassCount - 1 : frame.periodicityClass;
}

bool GrainScheduler::SpliceAtTransient(Frames period) {
    if (sound_.properties.tonal) return false;
    const auto twoPeriods = static_cast<float>(2 * period);
    const Frames transient = analysis_.Transients().FindTransient(
        sourcePos_ + static_cast<Frames>(0.1f * twoPeriods), static_cast<Frames>(0.9f * twoPeriods));
    if (transient == TransientDetector::kNone || transient == lastTransient_) return false;
    // Remembered even if the offset proves tolerable, so that the next periods don't weigh the
    // same transient again.
    lastTransient_ = transient;

    // What will be owed on reaching the transient: with a product of 1.5, the transient 400 frames
    // ahead and 10 ms owed at 48 kHz, 200 + 480 = 680 frames. Less than 5 ms is left to the
    // ordinary repeats and skips.
    const Frames owed =
        RoundHalfAway((product_ - 1) * (transient - sourcePos_) + sound_.sampleRate * driftSeconds_);
    if (std::abs(owed) < kTolerableOffsetSeconds * sound_.sampleRate) return false;
    if (owed > 0)
        RepeatBeforeTransient(period, owed);
    else
        DropBeforeTransient(period, owed);
    afterTransient_ = true;
    return true;
}

void GrainScheduler::RepeatBeforeTransient(Frames period, Frames owed) {
    // Only what has been played can be replayed; a longer grain would run on into input yet to arrive.
    // The rest stays owed.
    owed = std::min(owed, sourcePos_);
    const int halfWindow = analysis_.Window() / 2;
    const Frames intact = 2 * period + static_cast<Frames>(std::min(1.0f, product_) * halfWindow);
    // Jumping back by what is owed replays that much, and the grain then runs on through the
    // transient without another cut.
    PlaceSplice(sourcePos_ - owed, synthPos_, owed + intact);

    // The next mark falls half a window before the end of the intact part, which leaves room for
    // its cross-fade.
    const Frames advance = intact - halfWindow;
    sourcePos_ += advance;
    synthPos_ += owed + advance;
    driftSeconds_ += (advance * (product_ - 1) - owed) / sound_.sampleRate;
}

void GrainScheduler::DropBeforeTransient(Frames period, Frames owed) {
    const int halfWindow = analysis_.Window() / 2;
    const Frames shortestAdvance = analysis_.Window() / kShortestAdvancesPerWindow;
    const Frames intact = 2 * period + static_cast<Frames>(product_ * halfWindow);
    if (sourcePos_ + intact <= sound_.length) {
        owed = std::max(owed, -synthPos_);
        // The splice may start neither before time 0 nor on top of the previous mark. Any delay is
        // added to the source as well, so the transient keeps its place: with synthPos_ 10000,
        // owed -600 and the earliest start 9848, the source moves on by 448.
        const Frames start = std::max(synthPos_ + owed, previous_.synth + shortestAdvance);
        PlaceSplice(sourcePos_ + (start - synthPos_ - owed), start, intact);
    }

    const Frames synthAdvance = std::max(owed + intact - halfWindow, shortestAdvance);
    // owed is negative here, so the source advances further than the synthesis by exactly the part
    // dropped.
    const Frames sourceAdvance = synthAdvance - owed;
    sourcePos_ += sourceAdvance;
    synthPos_ += synthAdvance;
    driftSeconds_ += (product_ * sourceAdvance - synthAdvance) / sound_.sampleRate;
}

void GrainScheduler::PassPeriod(Frames period) {
    const float periodSeconds = period / sound_.sampleRate;
    if (skip_) {
        // The source moves on without a grain, so all the synthesis time the period was due
        // becomes owed.
        driftSeconds_ += periodSeconds * product_;
    } else {
        PlaceGrain(
            {.source = sourcePos_, .synth = synthPos_, .windowClass = kPlainWindow, .span = 2 * period});
        synthPos_ += period;
        driftSeconds_ += (product_ - 1) * periodSeconds;
    }
    sourcePos_ += period;
}

void GrainScheduler::RepeatPeriod(const AnalysisFrame& frame, float nextRms, int windowClass) {
    const Frames period = frame.period;
    const float periodSeconds = period / sound_.sampleRate;
    // PassPeriod has already moved on, so this is the start of the period just passed.
    const Frames source = std::max<Frames>(sourcePos_ - period, 0);
    auto owedSeconds = static_cast<float>(driftSeconds_);
    // Repeats until at most half a period is owed. With a product of 2.3 and 10 ms periods, a pass
    // from zero drift leaves 13 ms owed; one repeat brings that to 3 ms, which is carried over.
    // The cap spreads a large debt, such as one from SetProduct, over several periods.
    for (int repeat = 0; 2 * owedSeconds > periodSeconds && repeat < 2 * product_; ++repeat) {
        if (source < sound_.length) {
            PlaceGrain({.source = source,
                        .synth = synthPos_,
                        .windowClass = windowClass,
                        .span = 2 * period,
                        .gain = RepeatGain(repeat, frame.rms, nextRms)});
        }
        synthPos_ += period;
        owedSeconds -= periodSeconds;
        driftSeconds_ -= periodSeconds;
    }
}

void GrainScheduler::PlaceSplice(Frames source, Frames synth, Frames span) {
    PlaceGrain({.source = source,
                .synth = synth,
                .span = std::max<Frames>(analysis_.Window(), span),
                .splice = true});
}

void GrainScheduler::PlaceGrain(Mark mark) {
    // Only the very first mark has no fade-in, so the sound's own beginning is left as it is.
    mark.fadesIn = std::exchange(started_, true);
    synthesized_ = previous_.synth;
    if (mark.source >= sound_.length) {
        // No grain can start past the end, but the time still moves on, so that synthesized_ can
        // reach the target.
        previous_.synth = mark.synth;
        return;
    }
    // A mark at time 0 has no grain before it to finish.
    if (mark.synth != 0) mixer_.AddGrain(GrainUpTo(mark));
    previous_ = mark;
}

// The grain rises with the window of its own mark and falls with that of the next. Both fades are
// placed by the same rule, which makes neighbouring grains cross over.
Grain GrainScheduler::GrainUpTo(const Mark& next) const {
    const auto halfOf = [&](std::span<const float> window) {
        return std::min<Frames>(std::ssize(window), 2 * next.span) / 2;
    };
    Grain grain{.outStart = previous_.synth, .srcStart = previous_.source, .gain = previous_.gain};
    if (previous_.fadesIn) {
        const std::span window = WindowOf(previous_);
        grain.fadeInCurve = window.first(halfOf(window));
        // The fade ends at the middle of the span: a span of 960 with a window of 900 fades in
        // from frame 30 to 480. A splice starts its fade at once.
        grain.fadeInStart = previous_.splice ? 0 : previous_.span / 2 - halfOf(window);
    }

    const std::span window = WindowOf(next);
    const Frames fadeOut = halfOf(window);
    grain.fadeOutCurve = window.subspan(fadeOut, fadeOut);
    grain.fadeOutStart = next.synth - previous_.synth + (next.splice ? 0 : next.span / 2 - fadeOut);
    grain.length = std::min(grain.fadeOutStart + fadeOut, sound_.length - previous_.source);
    return grain;
}

std::span<const float> GrainScheduler::WindowOf(const Mark& mark) const {
    return windows_.Find(mark.windowClass, mark.splice ? mark.span / 2 : mark.span);
}

}  // namespace dsp::stretch::zavor
