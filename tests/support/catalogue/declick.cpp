#include <support/catalogue.h>
#include <zerizizerid/declick/auto_click_remover.h>
#include <zerizizerid/declick/find_clicks.h>
#include <zerizizerid/declick/replace_clicks.h>

namespace dsp::test {
namespace {

using noclick::FindClicks;
using noclick::NOCLICK;
using noclick::ReplaceClicks;

const Waiver kDistinctBuffers{Promise::kInPlace, "output is written before input is read"};

// The width is left out, because setting it starts the stream afresh.
template <class Remover>
std::vector<Parameter<Remover>> Threshold() {
    return {{"threshold", 0, 100, [](Remover& remover, double value) {
                 remover.SetParameter(AutoClickRemover::kThreshold, static_cast<float>(value));
             }}};
}

const Catalogued kAutomatic = Entry<AutoClickRemover>{
    .name = "declick/AutoClickRemover",
    .prepare =
        [](AutoClickRemover& remover, const Format& f) {
            remover.SetChannels(f.channels);
            remover.SetSampleRate(f.sampleRate);
            remover.Resume();
        },
    .process = [](AutoClickRemover& remover, Block& b) { remover.ProcessReplacing(b.in, b.out, b.frames); },
    .reset = &AutoClickRemover::Resume,
    .parameters = Threshold<AutoClickRemover>(),
    .waived = {kDistinctBuffers},
};

using Single = SingleChannelAutoClickRemover;

const Catalogued kSingle = Entry<Single>{
    .name = "declick/SingleChannelAutoClickRemover",
    .prepare =
        [](Single& remover, const Format& f) {
            remover.SetSampleRate(f.sampleRate);
            remover.Resume();
        },
    .process = [](Single& remover, Block& b) { remover.Process(b.in[0], b.out[0], b.frames); },
    .reset = &Single::Resume,
    .parameters = Threshold<Single>(),
    .limits = {.channels = {1}},
    .waived = {kDistinctBuffers},
};

NOCLICK RecordFor(const Format& format) {
    NOCLICK record;
    SetDefaultParameter(&record);
    record.sampleRate = static_cast<float>(format.sampleRate);
    record.numChannels = format.channels;
    AllocateArrays(&record);
    return record;
}

const Catalogued kFinder = Entry<FindClicks>{
    .name = "declick/FindClicks",
    .make =
        [](const Format& f) {
            NOCLICK record = RecordFor(f);
            record.threshold = 5;  // Low enough to find something in any noise.
            return std::make_shared<FindClicks>(&record);
        },
    .read =
        [](FindClicks& finder) {
            finder.Done();
            Readings readings;
            for (const auto& list : finder.GetParam()->found) {
                readings.push_back(static_cast<double>(list.size()));
                for (const utils::Range& click : list)
                    readings.insert(readings.end(), {static_cast<double>(click.start), 1.0 * click.length});
            }
            return readings;
        },
    .waived = {{Promise::kReset, "a new start keeps what was found"},
               {Promise::kNoAllocation, "the found lists grow"}},
};

/// Short and long regions by turns, none of them handled.
void ListRegions(ReplaceClicks& replacer, const Format& format) {
    constexpr int kSpacing = 3001;
    for (auto& list : replacer.GetParam()->toRepair) {
        list.clear();
        for (long long start = kSpacing; start < format.totalFrames; start += kSpacing)
            list.push_back({start, list.size() % 2 == 0 ? 4u : 20u});
    }
}

const Catalogued kReplacer = Entry<ReplaceClicks>{
    .name = "declick/ReplaceClicks",
    .make =
        [](const Format& f) {
            const NOCLICK record = RecordFor(f);
            return std::make_shared<ReplaceClicks>(&record);
        },
    .prepare =
        [](ReplaceClicks& replacer, const Format& f) {
            ListRegions(replacer, f);
            usual::Prepare(replacer, f);
        },
};

}  // namespace
}  // namespace dsp::test
