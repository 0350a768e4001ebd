/*
 * Times click removal on programme with clicks mixed in, once against a peer and once against real
 * time.
 */
#include <harness/targets.h>
#include <support/signals.h>

namespace dsp::bench {
namespace {

test::Signal ProgrammeWithClicks(const test::Format& format) {
    const auto frames = static_cast<std::size_t>(format.totalFrames);
    test::Signal signal = test::Programme(format.channels, frames, format.sampleRate);
    for (test::Samples& channel : signal)
        channel = test::Mixed(channel, test::Clicks(frames, 3001, 3001, 0.5));
    return signal;
}

const Workload kClicks{.name = "clicks", .input = ProgrammeWithClicks};

// Both rows need the workload, because a target covers only the benchmarks whose name ends in the
// suffix of its own workload.
const Targets kTargets = {
    {.ours = "declick/AutoClickRemover",
     .against = "libavfilter/adeclick",
     .speedAtLeast = 5,
     .workload = kClicks},
    {.ours = "declick/AutoClickRemover", .speedAtLeast = 45, .workload = kClicks},
};

}  // namespace
}  // namespace dsp::bench
