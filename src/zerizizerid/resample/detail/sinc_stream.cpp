/*
 * Converts one channel's rate by sliding a window over its recent input and taking a dot product
 * with the table row for the current phase. The clock tells how many inputs are due before the
 * next output. Push() is driven by the input and Pull() by the output, and both rely on
 * NextOutput() running only when no input is pending.
 */
#include <zerizizerid/resample/detail/sinc_stream.h>

#include <kivaccelerate/copy.h>
#include <kivaccelerate/statistics.h>

#include <utility>

namespace dsp::detail {

void PhaseClock::Advance(double distance) {
    const double target = phase + distance;
    // This replaces `pending` rather than adding to it, so it must be below 1 on entry. With 4
    // phases, phase 3 and a distance of 6 make 9: 2 inputs are due and the phase becomes 1.
    pending = static_cast<std::int64_t>(target / phases);
    phase = target - static_cast<double>(pending * phases);
}

void SincStream::Open(std::shared_ptr<const CoeffTableStore> table) {
    order_ = static_cast<std::size_t>(table->Key().order);
    // Twice the order lets the window slide for `order` inputs before Slide() has to copy it back
    // to the front.
    history_.assign(2 * order_, 0.0);
    table_ = std::move(table);
    preloaded_ = false;
}

void SincStream::Close() {
    table_.reset();
    history_ = decltype(history_){};
}

void SincStream::Clear() {
    kivaccelerate::utility::Zero(history_.size(), history_.data());
    preloaded_ = false;
}

void SincStream::Rewind() {
    windowStart_ = 0;
    preloaded_ = false;
}

void SincStream::Load(float sample) {
    history_[windowStart_ + order_ - 1] = sample;
}

void SincStream::Slide() {
    --clock.pending;
    if (++windowStart_ == order_) {
        kivaccelerate::utility::Copy(order_, &history_[order_], history_.data());
        windowStart_ = 0;
    }
}

float SincStream::NextOutput() {
    using kivaccelerate::utility::DotProduct;
    const double* window = &history_[windowStart_];
    // Row and fraction must be read before Advance() moves the phase on.
    const int row = static_cast<int>(clock.phase);
    const double fraction = clock.phase - row;
    clock.Advance(clock.step);

    const double value = DotProduct(order_, table_->Row(row), window);
    // Rows of one tap are all alike, and a shifted window would miss their only sample.
    if (clock.phases != kMaxPhases || order_ == 1) return static_cast<float>(value);

    // After the last row comes row 0 one sample later, since a shift by a whole sample is the same
    // as moving the window.
    const double next = row + 1 < kMaxPhases ? DotProduct(order_, table_->Row(row + 1), window)
                                             : DotProduct(order_, table_->Row(0), window + 1);
    return static_cast<float>(value * (1 - fraction) + fraction * next);
}

int SincStream::Push(const float* input, float* output, int inputCount) {
    int written = 0;
    for (int i = 0; i < inputCount; ++i) {
        if (!std::exchange(preloaded_, false)) Load(input[i]);
        while (clock.pending < 1) output[written++] = NextOutput();
        Slide();
    }
    return written;
}

int SincStream::Pull(const float* input, float* output, int outputCount) {
    int read = 0;
    const auto takeInput = [&] {
        Slide();
        Load(input[read++]);
    };
    if (!std::exchange(preloaded_, true)) Load(input[read++]);
    for (int i = 0; i < outputCount; ++i) {
        while (clock.pending >= 1) takeInput();
        output[i] = NextOutput();
    }
    // Takes at most one due input early; others wait for the next call. With 4 phases and a step
    // of 10, a fresh stream at phase 0 reads 4 inputs for 2 outputs and leaves 2 pending.
    if (clock.pending >= 1) takeInput();
    return read;
}

}  // namespace dsp::detail
