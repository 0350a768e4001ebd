/*
 * Repairs listed regions in a stream, using a block of two hops per channel that moves on one hop
 * at a time. Process() fills the second half of each block while it plays the ready hop; a full
 * hop makes FinishHop() repair the block, hand its first half to `ready` and move the second half
 * down. List positions become block offsets through position_, which SetSelection() must set
 * before each stream, because Start() leaves it alone.
 */
#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/declick/detail/clip_engine.h>
#include <zerizizerid/declick/detail/engine_scale.h>
#include <zerizizerid/declick/internal/region_bookkeeping.h>
#include <zerizizerid/declick/replace_clicks.h>

#include <algorithm>
#include <optional>

namespace dsp::noclick {
namespace {

namespace vec = kivaccelerate::utility;
using declick::kHopSize;

// A block repairs the regions that start in its middle half; the quarters at its ends are context.
constexpr int kContext = 1024;
constexpr int kBlockLength = kHopSize + 2 * kContext;

/// Moves `cursor` over the regions that start before `limit`, and returns them.
std::span<utils::Range> TakeDue(std::span<utils::Range> regions, std::size_t& cursor, long long limit) {
    // The host can change the lists through GetParam(), so the cursor is clamped before it is used
    // as an index.
    const std::size_t first = cursor = std::min(cursor, regions.size());
    while (cursor < regions.size() && regions[cursor].start < limit) ++cursor;
    return regions.subspan(first, cursor - first);
}

/// Where a due region lies in the block; none if it is handled already, comes too late or does not fit.
std::optional<declick::Run> PlaceInBlock(const utils::Range& region, long long blockStart) {
    if (region.handled != 0 || region.start < blockStart + kContext) return std::nullopt;
    const long long start = region.start - blockStart;
    const long long end = start + region.length;
    // `end` is exclusive, so at least one sample must follow the region: a start of 3000 fits with
    // a length of 1095 but not 1096. A region turned down here gets no second try, as the cursor
    // has passed it.
    if (end >= kBlockLength) return std::nullopt;
    return declick::Run{static_cast<int>(start), static_cast<int>(end)};
}

}  // namespace

ReplaceClicks::ReplaceClicks(const NOCLICK* param)
    : engine_(std::make_unique<declick::ClipEngine>(*param, kBlockLength)) {
    CopyParameter(param, &param_, false);
    channels_.resize(param_.toRepair.size());
    for (Channel& channel : channels_) {
        channel.block.resize(kBlockLength);
        channel.ready.resize(kHopSize);
    }
}

// Defined here because the unique_ptr needs the complete ClipEngine, which the header only
// declares.
ReplaceClicks::~ReplaceClicks() = default;

void ReplaceClicks::GetPrePostRoll(long long& pre, long long& post) {
    pre = kContext;
    post = kContext;
}

bool ReplaceClicks::SetSelection(long long start, long long /*length*/) {
    position_ = start;
    return true;
}

void ReplaceClicks::Start() {
    for (Channel& channel : channels_) {
        std::ranges::fill(channel.block, 0.0f);
        std::ranges::fill(channel.ready, 0.0f);
        channel.cursor = 0;
    }
    filled_ = 0;
    DSPProcess::Start();
}

void ReplaceClicks::Process(float** in, float** out, int /*numChannels*/, int numFrames) {
    const kivaccelerate::DenormalGuard guard;
    for (int done = 0; done < numFrames;) {
        const int frames = std::min(numFrames - done, kHopSize - filled_);
        // Bad samples come in as silence.
        for (std::size_t c = 0; c < channels_.size(); ++c)
            vec::CopyOrdinary(frames, in[c] + done, &channels_[c].block[kHopSize + filled_]);
        // Output starts only after all channels are read, so a channel may be written over the
        // input of another.
        for (std::size_t c = 0; c < channels_.size(); ++c)
            vec::Copy(frames, &channels_[c].ready[filled_], out[c] + done);
        done += frames;
        filled_ += frames;
        if (filled_ == kHopSize) FinishHop();
    }
}

void ReplaceClicks::Done() {
    utils::MarkFoundAsHandled(param_.toRepair, param_.found);
}

int ReplaceClicks::GetLatency() const {
    return kBlockLength;
}

void ReplaceClicks::FinishHop() {
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        Channel& channel = channels_[c];
        // The due ranges of successive blocks meet without a gap. With position_ at 10240 the
        // block starts at 8192 and takes starts from 9216 to 11263; the next one begins at 11264.
        if (c < param_.toRepair.size())
            Repair(channel.block,
                   TakeDue(param_.toRepair[c], channel.cursor, position_ + kHopSize - kContext));
        vec::Copy(kHopSize, channel.block.data(), channel.ready.data());
        // Repairs that reach into the second half move along, so the next block plays them and
        // sees them as context.
        vec::Copy(kHopSize, &channel.block[kHopSize], channel.block.data());
    }
    position_ += kHopSize;
    filled_ = 0;
}

void ReplaceClicks::Repair(std::span<float> block, std::span<utils::Range> regions) {
    const long long blockStart = position_ - kHopSize;
    auto& [remover, runs] = *engine_;
    runs.clear();
    for (const utils::Range& region : regions)
        if (const auto run = PlaceInBlock(region, blockStart)) runs.push_back(*run);
    // Without runs the scaling is skipped too, which keeps the samples bit for bit.
    if (runs.empty()) return;

    vec::MulConstant_InPlace(block.size(), block.data(), declick::kToEngineScale);
    remover.Repair(block.data(), kBlockLength, runs);
    vec::MulConstant_InPlace(block.size(), block.data(), declick::kFromEngineScale);

    for (utils::Range& region : regions) {
        // Gives the same run as above, since position_ and this region's flag have not changed in
        // between.
        const auto run = PlaceInBlock(region, blockStart);
        if (run && remover.WasRepaired(*run)) region.handled = 1;
    }
}

}  // namespace dsp::noclick
