/*
 * Queues input in one ring and finished output in another, with a work window between them. After
 * Start(), the caller writes, and whenever Load() succeeds it edits the window and calls Emit();
 * Read() then hands out the delayed result.
 */
#include <zerizizerid/declip/detail/repair_window.h>

#include <zerizizerid/utils/detail/ordinary_input.h>

#include <cassert>

namespace dsp::noclip {

RepairWindow::RepairWindow(int channels, int pre, int post)
    : channels_(channels), pre_(pre), post_(post), work_(channels, Length()) {
    assert(pre >= 0 && post >= 1);
    input_.Allocate(channels, 2 * Length());
    output_.Allocate(channels, 2 * Length());
}

void RepairWindow::Start() {
    input_.Reset();
    input_.FillZeroes(pre_);
    output_.Reset();
    output_.FillZeroes(Length());
}

void RepairWindow::Write(float** in, int offset, int frames) {
    input_.Write(in, offset, channels_, frames);
}

bool RepairWindow::Load() {
    if (input_.CanBeRead() < Length()) return false;
    input_.Read(Channels(), channels_, Length(), 0);
    detail::SilenceBadSamples(Channels(), static_cast<std::size_t>(channels_),
                              static_cast<std::size_t>(Length()));
    return true;
}

void RepairWindow::Emit(int extent) {
    assert(pre_ + extent <= Length());
    output_.Write(Channels(), pre_, channels_, post_);
    input_.AdvanceBy(post_);
    // Must follow the advance, which makes window frame `post_` the front of the ring. With pre
    // 10, post 20 and extent 35, frames 20 to 44 go back.
    if (extent > post_) input_.Replace(Channels(), post_, channels_, pre_ + extent - post_);
}

bool RepairWindow::Read(float** out, int frames) {
    if (output_.CanBeRead() < frames) return false;
    output_.Read(out, channels_, frames, frames);
    return true;
}

}  // namespace dsp::noclip
