/*
 * Times finding and repairing clipping as one job, so that it can be compared with a peer filter.
 * The host collects the blocks of the stream, and the block that completes the clip sets off the
 * search and then the repair. The input is programme whose loudest samples have been clipped.
 */
#include <harness/targets.h>
#include <support/blocks.h>
#include <support/catalogue.h>
#include <support/signals.h>
#include <zerizizerid/declip/find_clipping.h>
#include <zerizizerid/declip/repair_clipping.h>

#include <algorithm>
#include <cmath>

namespace dsp::bench {
namespace {

using namespace test;

Signal ProgrammeWithOnePercentClipped(const Format& format) {
    Signal signal = Programme(format.channels, format.totalFrames, format.sampleRate);
    for (Samples& channel : signal) {
        Samples levels = channel;
        // The sample at this index has 1 % of the samples before it once they are ordered by
        // falling magnitude: of 48000, the 480 loudest precede it. The ordering is done on a copy,
        // as it shuffles the samples.
        const auto limit = levels.begin() + std::ssize(levels) / 100;
        std::ranges::nth_element(levels, limit, [](float a, float b) { return std::abs(a) > std::abs(b); });
        channel = Clipped(channel, std::abs(*limit));
    }
    return signal;
}

/// Collects the stream and, with its last block, finds and repairs all its clipping.
class FindAndRepairHost {
public:
    explicit FindAndRepairHost(const Format& format)
        : format_(format), clip_(format.channels, format.totalFrames) {}

    void Process(Block& block) {
        // The clip has a fixed length, so whatever the stream brings beyond it is ignored.
        const auto frames = std::min<std::size_t>(block.frames, clip_.Frames() - collected_);
        for (int c = 0; c < block.channels; ++c)
            std::copy_n(block.in[c], frames, clip_[c].data() + collected_);
        collected_ += frames;
        // Without the test for new frames, each block after the end of the clip would start the
        // repair again.
        if (frames > 0 && collected_ == clip_.Frames()) Repair(Find());
    }

private:
    noclip::NOCLIPPING Find() {
        noclip::NOCLIPPING param;
        SetDefaultParameter(&param);
        param.numChannels = format_.channels;
        noclip::FindClipping finder(&param);
        usual::StartClip(finder, format_);
        // The finder may need several passes, and each one feeds it the whole clip from the start.
        while (!finder.IsCompleted())
            BlockSizes(format_.maxFrames).ForEach(clip_.Frames(), [&](std::size_t first, int frames) {
                finder.Analyze(clip_.Pointers(first), format_.channels, frames);
            });
        finder.Done();
        // Returned by value, since both the finder and the parameter it was given end with this
        // function.
        return *finder.GetParam();
    }

    void Repair(noclip::NOCLIPPING param) {
        // Marks everything that was found for repair.
        param.toRepair = param.found;
        noclip::RepairClipping repairer(&param, 320, 320);
        usual::StartClip(repairer, format_);
        RunInPlace(std::move(clip_), format_.maxFrames, [&](float** channels, int frames) {
            repairer.Process(channels, channels, format_.channels, frames);
        });
        // The clip was moved away above. A new one of the same length keeps the count of remaining
        // frames at zero for later blocks.
        clip_ = Signal(format_.channels, collected_);
    }

    Format format_;
    Signal clip_;
    std::size_t collected_ = 0;
};

const Catalogued kFindAndRepair =
    Entry<FindAndRepairHost>{.name = "declip/FindAndRepair", .kind = Kind::kAnalyzer};

const Workload kClipped{.name = "clipped", .input = ProgrammeWithOnePercentClipped};

const Targets kTargets = {
    {.ours = "declip/FindAndRepair",
     .against = "libavfilter/adeclip",
     .speedAtLeast = 2,
     .workload = kClipped},
    {.ours = "declip/FindAndRepair", .speedAtLeast = 18, .workload = kClipped},
};

}  // namespace
}  // namespace dsp::bench
