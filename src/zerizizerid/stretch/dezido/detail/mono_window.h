#pragma once

#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/stretch/dezido/detail/analysis_helpers.h>

#include <algorithm>
#include <cassert>

namespace dsp::stretch::dezido {

/// Cuts the mono mix of a stream into overlapping windows, whatever the blocks it arrives in.
/// Only Init() allocates.
class MonoWindow {
public:
    /// The first window starts with `leadingZeros` (fewer than `length`) samples of silence.
    void Init(unsigned channels, unsigned length, unsigned hop, unsigned leadingZeros) {
        assert(channels >= 1 && hop >= 1 && leadingZeros < length);
        channels_ = channels;
        hop_ = hop;
        samples_.SetMode(static_cast<int>(length));
        samples_.SetTotal(leadingZeros);
    }

    /// Takes `count` frames from in[c] + offset, and calls `analyze(span)` on each window they complete.
    template <class Analyze>
    void Push(const float* const* in, unsigned count, std::size_t offset, Analyze&& analyze) {
        const std::span<float> window = samples_.GetSamples();
        while (count > 0) {
            const unsigned taken = std::min(count, samples_.GetTotalSize() - samples_.GetTotal());
            MixToMono(in, channels_, offset, window.subspan(samples_.GetTotal(), taken));
            samples_.AddTotal(taken);
            if (samples_.GetTotal() < window.size()) return;
            analyze(std::span<const float>{window});
            samples_.ShiftAll(hop_);
            offset += taken;
            count -= taken;
        }
    }

private:
    unsigned channels_ = 0;
    unsigned hop_ = 0;
    DataTail1D samples_;
};

}  // namespace dsp::stretch::dezido
