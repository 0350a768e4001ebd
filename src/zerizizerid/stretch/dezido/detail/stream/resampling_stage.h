#pragma once

#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/stretch/dezido/detail/resampler.h>
#include <zerizizerid/stretch/dezido/detail/stream/piece.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

namespace dsp::stretch::dezido {

/// Pitch ratios, by the position in the stretched signal from which each holds.
using RatioChanges = std::map<std::uint64_t, double>;

/// The last stage of both kinds of stream: it plays the stretched signal at the speed of the pitch ratio.
class ResamplingStage {
public:
    /// It stays this far before the end of its source, which leaves room for the kernel.
    static constexpr int kMargin = 100;

    explicit ResamplingStage(const Resampler& resampler) : resampler_(resampler) {}

    /// The next position to read, in the stretched signal.
    double GetPosition() const { return position_; }

    /// Takes effect at once, and drops the queued changes, which are older and would undo it.
    void SetRatio(double ratio, RatioChanges& changes) {
        ratio_ = ratio;
        changes.clear();
    }

    /// Reads a ring that is filled up to `end`, and takes the changes as it passes them. `produced` counts
    /// the frames as they are written, and `framesFor(sourceSamples, ratio)` says how many more the next
    /// stretch of the source makes.
    ///
    /// Fails if they neither fit nor may wait. It then drops what does not fit and all that follows, up to
    /// its margin before `end`, and `dropped` counts those frames: the stage moves on as though it had
    /// written them, so that what is owed never outgrows the room. Waiting for room instead would stall the
    /// stream for good, since the source grows with every piece while the host's room stays the same.
    template <class FramesFor>
    bool Run(const DataTail& ring, std::int64_t end, RatioChanges& changes, const OutputRegion& out,
             unsigned& produced, std::int64_t& dropped, FramesFor framesFor) {
        const auto limit = static_cast<std::uint64_t>(std::max<std::int64_t>(end - kMargin, 0));
        dropped = 0;
        for (produced = 0;; changes.erase(changes.begin())) {
            const bool last = changes.empty() || changes.begin()->first >= limit;
            const auto upTo = static_cast<double>(last ? limit : changes.begin()->first);
            const std::int64_t wanted = std::max<std::int64_t>(framesFor(upTo - position_, ratio_), 0);

            OutputRegion round = out.After(produced);
            const bool fits = dropped == 0 && std::cmp_less_equal(wanted, round.room);
            if (!fits && !out.mayDefer) {
                position_ += static_cast<double>(wanted) * ratio_;
                dropped += wanted;
                if (last) return false;
            } else {
                if (fits) round.room = static_cast<unsigned>(wanted);
                Fill(ring, round);
                produced += round.room;
                if (last || !fits) return true;
            }
            ratio_ = changes.begin()->second;
        }
    }

private:
    void Fill(const DataTail& ring, const OutputRegion& out) {
        resampler_.Process(ring, static_cast<unsigned>(ring.GetNumChannels()), ring.GetTotalSize(), position_,
                           out.channels, out.offset, out.room, ratio_, static_cast<float>(ratio_));
        position_ += out.room * ratio_;
    }

    const Resampler& resampler_;
    double position_ = 0;
    double ratio_ = 1;
};

}  // namespace dsp::stretch::dezido
