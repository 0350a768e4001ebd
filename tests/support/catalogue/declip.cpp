/*
 * Catalogues the search for clipping and its repair as two separate stages. The finder is judged
 * by the counts and regions it leaves in its record, while the repairer gets regions listed in
 * advance and so does not depend on the finder. Both start from a record filled in for the format.
 */
#include <support/catalogue.h>
#include <zerizizerid/declip/find_clipping.h>
#include <zerizizerid/declip/repair_clipping.h>

namespace dsp::test {
namespace {

using namespace noclip;

// The defaults are set before the format's values, which they would otherwise overwrite, and the
// arrays are allocated once the channel count is known.
NOCLIPPING RecordFor(const Format& format) {
    NOCLIPPING param;
    SetDefaultParameter(&param);
    param.numChannels = format.channels;
    param.sampleRate = format.FloatRate();
    AllocateArrays(&param);
    return param;
}

Readings Findings(FindClipping& finder) {
    finder.Done();
    // The rail counts come first and the regions follow as pairs of start and length, so a region
    // of 30 frames at 700 adds 700 and 30.
    Readings readings(finder.GetParam()->railCount.begin(), finder.GetParam()->railCount.end());
    for (const auto& regions : finder.GetParam()->found)
        for (const utils::Range& region : regions)
            readings.insert(readings.end(), {double(region.start), double(region.length)});
    return readings;
}

Entry<RepairClipping> Repairer(const std::string& name, bool spectral) {
    return {
        .name = name,
        .make =
            [spectral](const Format& format) {
                NOCLIPPING param = RecordFor(format);
                param.useFFTInterpolation = spectral;
                // No finder has run, so the levels at which the signal counts as clipped are given
                // by hand, as full scale on either side.
                param.channelMin.assign(format.channels, -1);
                param.channelMax.assign(format.channels, 1);
                // Regions of 30 frames start at 700, 3701, 6702 and so on. The bound of 200 leaves
                // more than 170 frames of sound after the last one: with 4096 frames, 3701 still
                // fits.
                for (auto& regions : param.toRepair)
                    for (long long start = 700; start + 200 < format.totalFrames; start += 3001)
                        regions.push_back({start, 30});
                return std::make_shared<RepairClipping>(&param, 320, 320);
            },
        .prepare =
            [](RepairClipping& repairer, const Format& format) {
                // The regions are listed once, when the repairer is made, but it may be prepared
                // again. Without clearing the marks, a second run could pass over regions that the
                // first had handled.
                for (auto& regions : repairer.GetParam()->toRepair)
                    for (utils::Range& region : regions) region.handled = 0;
                usual::Prepare(repairer, format);
            },
    };
}

const Catalogued kFinder = Entry<FindClipping>{
    .name = "declip/FindClipping",
    .make =
        [](const Format& format) {
            const NOCLIPPING param = RecordFor(format);
            return std::make_shared<FindClipping>(&param);
        },
    .read = Findings,
    .checks = {.passes = 2},
    .waived = {{Promise::kNoAllocation, "the lists grow with the runs found"}},
};

const Catalogued kRepairer = Repairer("declip/RepairClipping", false);
const Catalogued kSpectralRepairer = Repairer("declip/RepairClipping/spectral", true);

}  // namespace
}  // namespace dsp::test
