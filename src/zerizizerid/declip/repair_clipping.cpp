/*
 * Passes the stream through a sliding window and mends the listed regions while they are inside
 * it. Whenever the window has loaded, Repair() changes the due regions in place, channel by
 * channel; the window then emits, and Deliver() applies the gain and the limiter. position_ ties
 * window offsets to stream positions and moves on by one emission at a time. Each channel has a
 * cursor into its toRepair list that only moves forward between two calls of Start(), so the lists
 * must be sorted by start.
 */
#include <zerizizerid/declip/repair_clipping.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/declick/fill_in.h>
#include <zerizizerid/declick/internal/region_bookkeeping.h>
#include <zerizizerid/declip/detail/polynomial_interpolator.h>
#include <zerizizerid/declip/detail/repair_window.h>
#include <zerizizerid/declip/detail/spectral_interpolator.h>
#include <zerizizerid/dynamics/hard_limit.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <optional>

namespace dsp::noclip {
namespace {

constexpr int kRollFrames = 320;
constexpr int kWidestMargin = 64;
constexpr int kWidestMarginWithoutFillIn = 16;

}  // namespace

// The order of the members matters: the window is built from channels, and the polynomial stage
// takes its length from the window.
struct RepairClipping::Stages {
    Stages(int numChannels, int pre, int post, int fftLength)
        : channels(numChannels),
          window(channels, pre, post),
          polynomial(window.Length()),
          nextRecord(channels),
          outputs(channels) {
        // With a length that is not accepted this stays empty, and every run goes to the
        // polynomial.
        if (SpectralInterpolator::Accepts(fftLength)) spectral.emplace(fftLength);
        fillIn.SetMode(kFillInFromBefore);
        fillIn.Reserve(window.Length());
    }

    int channels;
    RepairWindow window;
    PolynomialInterpolator polynomial;
    std::optional<SpectralInterpolator> spectral;
    CFillIn fillIn;
    HardLimit limiter;
    std::vector<std::size_t> nextRecord;
    std::vector<float*> outputs;
};

void RepairClipping::GetPrePostRoll(long long& pre, long long& post) {
    pre = post = kRollFrames;
}

RepairClipping::RepairClipping(const NOCLIPPING* param, int pre, int post)
    : stages_(std::make_unique<Stages>(std::max(param->numChannels, 0), pre, post, param->fftLength)) {
    CopyParameter(param, &param_, false);
    // The qualified name says what a constructor does anyway: it runs this class's version, not an
    // override. It needs the copied record, so it follows CopyParameter().
    RepairClipping::UpdateParameter();
    PrepareFillIn();
}

// The move leaves the source without stages, which nearly all its methods dereference.
RepairClipping::RepairClipping(RepairClipping& source)
    : DSPProcess(source),
      param_(source.param_),
      gain_(source.gain_),
      position_(source.position_),
      stages_(std::move(source.stages_)) {}

// Defined here because the unique_ptr can delete Stages only where that type is complete.
RepairClipping::~RepairClipping() = default;

bool RepairClipping::SetSelection(long long start, long long /*length*/) {
    position_ = start;
    return true;
}

void RepairClipping::Start() {
    // The cursors go back to the first region, but the handled flags stay set, so regions already
    // repaired are passed over.
    std::ranges::fill(stages_->nextRecord, std::size_t{0});
    stages_->window.Start();
    stages_->limiter.SetChannels(stages_->channels);
    stages_->limiter.SetSampleRate(SaturatingCast(param_.sampleRate));
    stages_->limiter.Resume();
    UpdateParameter();
    DSPProcess::Start();
}

void RepairClipping::Process(float** in, float** out, int /*numChannels*/, int numFrames) {
    const kivaccelerate::DenormalGuard guard;
    RepairWindow& window = stages_->window;
    for (int offset = 0, frames = 0; offset < numFrames; offset += frames) {
        // No piece is longer than one emission: with a post of 320, a block of 1000 is taken as
        // 320, 320, 320 and 40.
        frames = std::min(window.Post(), numFrames - offset);
        // The input of a piece is taken in before Deliver() writes the same range, which lets both
        // be the same buffers.
        window.Write(in, offset, frames);
        if (window.Load()) {
            window.Emit(Repair(window.Post()));
            // Only after the repair, since RepairChannel() places regions relative to the first
            // frame that this window emits.
            position_ += window.Post();
        }
        Deliver(out, offset, frames);
    }
}

void RepairClipping::Done() {
    stages_->limiter.Suspend();
    utils::MarkFoundAsHandled(param_.toRepair, param_.found);
    DSPProcess::Done();
}

int RepairClipping::GetLatency() const {
    return stages_->window.Length() + (param_.useHardLimit ? stages_->limiter.GetLatency() : 0);
}

int RepairClipping::Repair(int count) {
    const int margin = PrepareFillIn();
    // The window gets a single count for all channels, so the channel whose changes reach furthest
    // decides.
    for (int channel = 0; channel < stages_->channels; ++channel)
        count = std::max(count, RepairChannel(channel, margin));
    return count;
}

void RepairClipping::DoInterpolation(float** buffers, int channel, int first, int last, int lengthMinusOne) {
    if (TakesSpectralInterpolation(first, last))
        DoFFTInterpolation(buffers, channel, first, last, lengthMinusOne);
    else
        DoPolyNomialInterpolation(buffers, channel, first, last, lengthMinusOne);
}

void RepairClipping::UpdateParameter() {
    gain_ = static_cast<float>(DbToGain(double{param_.gainDB}));
}

void RepairClipping::Deliver(float** out, int offset, int frames) {
    std::vector<float*>& outputs = stages_->outputs;
    for (std::size_t c = 0; c < outputs.size(); ++c) outputs[c] = out[c] + offset;
    if (!stages_->window.Read(outputs.data(), frames)) return;

    // The gain comes before the limiter, so that a rebuilt peak of 2.0 at -12 dB arrives there as
    // about 0.5 and need not be limited.
    if (gain_ != 1)
        for (float* channel : outputs) kivaccelerate::utility::MulConstant_InPlace(frames, channel, gain_);
    if (!param_.useHardLimit) return;
    detail::ProcessAdmitted(stages_->limiter, outputs.data(), outputs.data(), frames);
}

/// Returns the margin in force.
int RepairClipping::PrepareFillIn() {
    const int margin = std::min(param_.fillInMargin, kWidestMargin);
    // A margin of 100 becomes 64, 40 stays 40, and 16 or a negative one becomes 0.
    const int used = margin > kWidestMarginWithoutFillIn ? margin : 0;
    stages_->fillIn.Init(std::min(stages_->window.Pre(), 2 * used), 0);
    return used;
}

int RepairClipping::RepairChannel(int channel, int margin) {
    RepairWindow& window = stages_->window;
    float* const samples = window.Channels()[channel];
    // Has to precede the loop, which changes these samples in place.
    stages_->polynomial.KeepUnrepaired(samples);

    // How far a repair may change samples to either side of its run.
    const int reach =
        std::max(margin, param_.useFFTInterpolation && stages_->spectral ? stages_->spectral->Margin() : 0);
    const long long nextPosition = position_ + window.Post();

    int extent = 0;
    std::vector<utils::Range>& regions = param_.toRepair[channel];
    // The cursor is a reference, so a break leaves the region for the next window, while a
    // continue gives it up until the next Start().
    for (std::size_t& next = stages_->nextRecord[channel]; next < regions.size(); ++next) {
        utils::Range& region = regions[next];
        // With a post of 320, a margin and reach of 64 and position 0, this window takes starts
        // from 64 to 383 and the next one from 384 to 703. With a reach of 96 this one takes them
        // up to 415, so that both can take 384 to 415.
        if (region.start < position_ + margin) continue;
        if (region.start >= nextPosition + reach) break;

        const long long first = window.Pre() + (region.start - position_);
        // An empty region gives a last before first, and so does a length beyond the signed range,
        // which turns negative. Fits() refuses both.
        const long long last = first + static_cast<std::int32_t>(region.length) - 1;

        // A region that overhangs the window waits only if the next window would still take it.
        if (last + reach >= window.Length() && region.start >= nextPosition + margin) break;
        if (region.handled != 0 || !Fits(first, last, reach)) continue;

        // The narrowing is harmless only because Fits() has placed both ends inside the window.
        const auto from = static_cast<int>(first);
        const auto to = static_cast<int>(last);
        DoInterpolation(window.Channels(), channel, from, to, to - from);
        // Works on the rebuilt samples, so it must follow the interpolation.
        detail::FillInAdmitted(stages_->fillIn, from, to, samples, nullptr, 0, 100, nullptr);
        region.handled = 1;
        // Counted from the first emitted frame: with a pre of 320, a run that ends at 660 and a
        // reach of 64, this is 406, more than the 320 that are emitted.
        extent = std::max(extent, to - window.Pre() + reach + 2);
    }
    return extent;
}

bool RepairClipping::TakesSpectralInterpolation(int first, int last) const {
    const auto& spectral = stages_->spectral;
    // The difference is one less than the run's length, so a margin of 24 takes runs of 25 samples
    // or more.
    return param_.useFFTInterpolation && spectral && last - first >= spectral->Margin() &&
           spectral->Fits(first, last, stages_->window.Length());
}

bool RepairClipping::Fits(long long first, long long last, int reach) const {
    // Both the reach of the repair and the fill-in's frame need room behind the run; the larger
    // demand decides.
    const int framesAfter = std::max(reach + 1, stages_->fillIn.GetFrameSize() - 2);
    if (last < first || last + framesAfter >= stages_->window.Length()) return false;

    const auto from = static_cast<int>(first);
    const auto to = static_cast<int>(last);
    return TakesSpectralInterpolation(from, to) || stages_->polynomial.Fits(from, to);
}

void RepairClipping::DoPolyNomialInterpolation(float** buffers, int channel, int first, int last,
                                               int /*lengthMinusOne*/) {
    stages_->polynomial.Interpolate(buffers[channel], first, last,
                                    {param_.channelMin[channel], param_.channelMax[channel]});
}

void RepairClipping::DoFFTInterpolation(float** buffers, int channel, int first, int last,
                                        int /*lengthMinusOne*/) {
    stages_->spectral->Interpolate(buffers[channel], first, last);
}

}  // namespace dsp::noclip
