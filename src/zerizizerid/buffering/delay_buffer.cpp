#include <zerizizerid/buffering/delay_buffer.h>

#include <kivaccelerate/copy.h>
#include <zerizizerid/buffering/internal/ring_region.h>

#include <algorithm>
#include <cassert>

namespace dsp {
namespace {

/// Copies as much of a range as `room` allows, and returns how much that was.
int CopyUpTo(const float* begin, const float* end, float* dst, int room) {
    const int frames = std::clamp(room, 0, static_cast<int>(end - begin));
    kivaccelerate::utility::Copy(frames, begin, dst);
    return frames;
}

}  // namespace

void DelayBuffer::Init(int size) {
    assert(size >= 0);
    samples_.assign(size, 0.0f);
    Reset();
}

void DelayBuffer::Reset() {
    writePosition_ = 0;
    wrapped_ = false;
}

void DelayBuffer::Write(const float* src, int frames) {
    const int kept = std::min(frames, Size());
    detail::RingRegion(writePosition_, kept, samples_.size()).Write(src + (frames - kept), samples_.data());
    IncrementPosition(kept);
}

int DelayBuffer::GetValidDataSize() const {
    return wrapped_ ? Size() : writePosition_;
}

int DelayBuffer::Read(float* dst, int frames, int offset) const {
    const WorkChunks chunks = GetWorkChunks(offset);
    const int older = CopyUpTo(chunks.firstBegin, chunks.firstEnd, dst, frames);
    return older + CopyUpTo(chunks.secondBegin, chunks.secondEnd, dst + older, frames - older);
}

DelayBuffer::WorkChunks DelayBuffer::GetWorkChunks(int offset) const {
    assert(offset >= 0);

    // Callers may rework the history through the chunks, although asking for them changes nothing.
    float* const start = const_cast<float*>(samples_.data());
    float* const next = start + writePosition_;

    const int framesBeforeWrap = wrapped_ ? Size() - writePosition_ : 0;
    if (offset < framesBeforeWrap) return {next + offset, start + Size(), start, next};
    if (offset < GetValidDataSize()) return {start + (offset - framesBeforeWrap), next, start, start};
    return {start, start, start, start};
}

void DelayBuffer::IncrementPosition(int frames) {
    writePosition_ += frames;
    if (writePosition_ < Size()) return;
    writePosition_ -= Size();
    wrapped_ = true;
}

}  // namespace dsp
