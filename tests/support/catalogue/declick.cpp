/*
 * Catalogues the stages of click removal, from complete removers to the finder, the replacer and
 * the resynthesis they can be tested apart with. The removers run straight from input to output,
 * whereas the finder is judged by the lists it leaves in its record and the replacer is given a
 * made-up list to work through. The bare resynthesis has no stream of its own, so a host gathers
 * chunks for it and plays them back with a fixed delay.
 */
#include <support/catalogue.h>
#include <zerizizerid/declick/auto_click_remover.h>
#include <zerizizerid/declick/fill_in.h>
#include <zerizizerid/declick/find_clicks.h>
#include <zerizizerid/declick/replace_clicks.h>

#include <algorithm>
#include <vector>

namespace dsp::test {
namespace {

using noclick::FindClicks;
using noclick::NOCLICK;
using noclick::ReplaceClicks;

const Waiver kDistinctBuffers{Promise::kInPlace, "output is written before input is read"};

// The width is left out, because setting it starts the stream afresh.
template <class Remover>
std::vector<Parameter<Remover>> Threshold() {
    // The template lets one list serve both removers. It needs no more of them than SetParameter,
    // and both take the index from AutoClickRemover.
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
            // Resume comes last, so that the stream starts with the channel count and the sample
            // rate already in place.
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

// The defaults go in first, or they would overwrite the format's values. The arrays are allocated
// last, when the record already holds the channel count.
NOCLICK RecordFor(const Format& format) {
    NOCLICK record;
    SetDefaultParameter(&record);
    record.sampleRate = format.FloatRate();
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
            // Done has to come before the lists are read, so that the search is finished when they
            // are copied.
            finder.Done();
            Readings readings;
            for (const auto& list : finder.GetParam()->found) {
                // The count goes ahead of a list's clicks to mark where one channel ends. Clicks
                // of 4 frames at 100 and 20 frames at 900 read as 2, 100, 4, 900, 20, and a click
                // that moved to another channel changes the readings even if its place is the
                // same.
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
    // With 10000 frames the regions start at 3001, 6002 and 9003 and are 4, 20 and 4 long, as the
    // length follows from the number already listed. The odd spacing puts the starts at differing
    // places within blocks whose length is a power of two.
    constexpr int kSpacing = 3001;
    for (auto& list : replacer.GetParam()->toRepair) {
        // Clearing first keeps a repeated preparation from adding the regions twice, and drops the
        // marks that an earlier run may have left on them.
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
            // The regions are listed before the usual preparation, so that they are in place when
            // the stream starts.
            ListRegions(replacer, f);
            usual::Prepare(replacer, f);
        },
};

// Gathers chunks of each channel, resynthesises a stretch in the middle of each, and plays them a chunk
// later.
class FillInHost {
public:
    // The chunk length is also the latency: a sample stored at position 5 of one chunk is played
    // at position 5 of the next, 2048 frames later.
    static constexpr int kChunkFrames = 2048;
    static constexpr int kFrameSize = 256;
    // The stretch covers 200 frames and leaves 900 before it and 948 after it in the chunk, so
    // there is sound on both sides to work from.
    static constexpr int kStretchStart = 900;
    static constexpr int kStretchEnd = 1100;

    // Both sets of chunks start out as zeros, so the first 2048 output frames are silent.
    explicit FillInHost(const Format& format)
        : gathering_(format.channels, std::vector<float>(kChunkFrames)),
          playing_(format.channels, std::vector<float>(kChunkFrames)) {
        fillIn_.Init(kFrameSize, 0);
        // Room for the 200 frames of the stretch and one frame size, 456 in all, is reserved here
        // so that Process need not ask for it.
        fillIn_.Reserve(kStretchEnd - kStretchStart + kFrameSize);
    }

    void Process(Block& b) {
        for (int frame = 0; frame < b.frames; ++frame) {
            for (int channel = 0; channel < b.channels; ++channel) {
                // The input is read before the output is written, because the two may be the same
                // buffer.
                const float sample = b.in[channel][frame];
                b.out[channel][frame] = playing_[channel][position_];
                gathering_[channel][position_] = sample;
            }
            // The test sits inside the frame loop, after all channels have stored their sample, so
            // a block may end a chunk at any point or run through several.
            if (++position_ == kChunkFrames) EndChunk();
        }
    }

    // This clears the sound and the position but leaves repairing_ alone, as that is a setting and
    // not part of the stream.
    void Reset() {
        for (auto* chunks : {&gathering_, &playing_})
            for (std::vector<float>& chunk : *chunks) std::fill(chunk.begin(), chunk.end(), 0.f);
        position_ = 0;
    }

    int GetLatency() const { return kChunkFrames; }
    void SetRepairing(bool repairing) { repairing_ = repairing; }

private:
    void EndChunk() {
        for (std::vector<float>& chunk : gathering_)
            if (repairing_)
                fillIn_.FillInNow(kStretchStart, kStretchEnd, chunk.data(), nullptr, 0, 0, nullptr);
        // The swap hands over the finished chunks without copying samples. The chunks just played
        // become the new gathering place, and their old contents are overwritten frame by frame
        // before the next swap.
        gathering_.swap(playing_);
        position_ = 0;
    }

    CFillIn fillIn_;
    std::vector<std::vector<float>> gathering_;
    std::vector<std::vector<float>> playing_;
    int position_ = 0;
    // When this is false the host is a plain delay of kChunkFrames, which is what the transparent
    // variant of the entry relies on; the latency is the same either way.
    bool repairing_ = true;
};

const Catalogued kFillIn = Entry<FillInHost>{
    .name = "declick/CFillIn",
    .makeTransparent = [](FillInHost& host) { host.SetRepairing(false); },
    .waived =
        {{Promise::kBadSampleAsZero,
          "it repairs one stretch at a time and keeps nothing; outside the stretch it leaves the host's "
          "samples as they are, bad ones included"}},
};

}  // namespace
}  // namespace dsp::test
