/*
 * Runs the slots of an ordered map one after another on the host's audio. Two or more slots work
 * on chunks: ProcessInChunks() copies input into the first work buffer, RunEnabledSlots() passes
 * it back and forth between the two, and the result is copied out. A single slot needs no work
 * buffer. SetIOConfig() sizes the buffers and fixes the channel count against which Process()
 * checks each block.
 */
#include <zerizizerid/framework/dsp_process_chain.h>

#include <kivaccelerate/copy.h>
#include <zerizizerid/utils/detail/format_range.h>

#include <algorithm>
#include <cassert>
#include <utility>

namespace dsp {
namespace {

void CopyFrames(const float* const* src, int srcOffset, float* const* dst, int dstOffset, int numChannels,
                int numFrames) {
    if (numFrames < 1) return;
    for (int c = 0; c < numChannels; ++c)
        kivaccelerate::utility::Copy(numFrames, src[c] + srcOffset, dst[c] + dstOffset);
}

}  // namespace

SlotInfo::SlotInfo(std::shared_ptr<DSPProcess> slotProcess, bool slotEnabled)
    : process(std::move(slotProcess)), enabled(slotEnabled) {}

void SlotInfo::Swap(SlotInfo& other) noexcept {
    std::swap(*this, other);
}

void DSPProcessChain::WorkBuffer::Init(int numChannels) {
    // With 0 channels the samples keep their former size and only the pointer array is emptied.
    if (numChannels > 0) samples.Init(numChannels, kChunkFrames);
    lentChannels.resize(std::max(numChannels, 0));
}

float** DSPProcessChain::WorkBuffer::LendChannels() {
    std::copy_n(samples.GetFloatBuffers(), lentChannels.size(), lentChannels.begin());
    return lentChannels.data();
}

DSPProcessChain::DSPProcessChain() = default;
DSPProcessChain::DSPProcessChain(const DSPProcessChain& other) = default;
DSPProcessChain& DSPProcessChain::operator=(const DSPProcessChain& other) = default;
DSPProcessChain::~DSPProcessChain() = default;

// A null process is never stored, which lets the other methods call each slot's process without a
// check.
void DSPProcessChain::Add(int slot, const SlotInfo& info) {
    if (info.process)
        slots_.insert_or_assign(slot, info);
    else
        Remove(slot);
}

void DSPProcessChain::Remove(int slot) {
    slots_.erase(slot);
}

bool DSPProcessChain::Get(int slot, SlotInfo& info) const {
    const auto found = slots_.find(slot);
    if (found == slots_.end()) return false;
    info = found->second;
    return true;
}

bool DSPProcessChain::SetSelection(long long start, long long length) {
    bool accepted = true;
    // The &= does not short-circuit, so the later slots hear of the selection even after one has
    // refused it.
    for (const auto& [number, slot] : slots_) accepted &= slot.process->SetSelection(start, length);
    return accepted;
}

void DSPProcessChain::SetIOConfig(int numChannels, float sampleRate) {
    // The slots judge the rate for themselves; the chain's own buffers hold the channels.
    if (numChannels < 0 || detail::FormatRange{}.TooManyChannels(numChannels)) return;
    if (numChannels == numChannels_ && sampleRate == sampleRate_) return;
    for (WorkBuffer& buffer : work_) buffer.Init(numChannels);
    // Recorded only once the buffers are ready: if allocating throws, the same call made again is
    // not taken for a repeat.
    numChannels_ = numChannels;
    sampleRate_ = sampleRate;
    for (const auto& [number, slot] : slots_) slot.process->SetIOConfig(numChannels, sampleRate);
}

void DSPProcessChain::Start() {
    for (const auto& [number, slot] : slots_) slot.process->Start();
}

void DSPProcessChain::Process(float** in, float** out, int numChannels, int numFrames) {
    if (slots_.empty()) return;
    // The slots and the work buffers hold the channels of SetIOConfig(), and the host's buffers its own, so a
    // block is ignored where either would be read beyond its end.
    const SlotInfo& first = slots_.begin()->second;
    if (slots_.size() > 1) {
        if (numChannels == numChannels_) ProcessInChunks(in, out, numChannels, numFrames);
    } else if (first.enabled) {
        // The slot is given the configured count, so further channels of the host's `out` stay
        // unwritten.
        if (numChannels >= numChannels_) first.process->Process(in, out, numChannels_, numFrames);
    } else {
        // A lone disabled slot passes the input through with the host's own channel count, as no
        // process or work buffer is involved.
        CopyFrames(in, 0, out, 0, numChannels, numFrames);
    }
}

void DSPProcessChain::Done() {
    for (const auto& [number, slot] : slots_) slot.process->Done();
}

int DSPProcessChain::GetLatency() const {
    int latency = 0;
    // The slots run in series, so their delays add up.
    for (const auto& [number, slot] : slots_)
        if (slot.enabled) latency += slot.process->GetLatency();
    return latency;
}

void DSPProcessChain::ParameterChanged() {
    for (const auto& [number, slot] : slots_) slot.process->ParameterChanged();
}

const AudioBuffer& DSPProcessChain::RunEnabledSlots(int numFrames) {
    WorkBuffer* source = &work_[0];
    WorkBuffer* destination = &work_[1];
    for (const auto& [number, slot] : slots_) {
        if (!slot.enabled) continue;
        slot.process->Process(source->LendChannels(), destination->LendChannels(), numChannels_, numFrames);
        // What one slot wrote is the next one's input. Three enabled slots go 0 to 1, 1 to 0 and 0
        // to 1, so the result lies in the second buffer; with none enabled it is the untouched
        // input in the first.
        std::swap(source, destination);
    }
    return source->samples;
}

void DSPProcessChain::ProcessInChunks(float** in, float** out, int numChannels, int numFrames) {
    assert(numChannels == numChannels_);
    for (int done = 0; done < numFrames;) {
        // A block of 20000 frames is run as 8192, 8192 and 3616.
        const int chunk = std::min(numFrames - done, kChunkFrames);
        // The chunk is read in full before its place in `out` is written, which is what lets both
        // be the same buffers.
        CopyFrames(in, done, work_[0].samples.GetFloatBuffers(), 0, numChannels, chunk);
        const AudioBuffer& result = RunEnabledSlots(chunk);
        CopyFrames(result.GetFloatBuffers(), 0, out, done, numChannels, chunk);
        done += chunk;
    }
}

}  // namespace dsp
