#include <zerizizerid/reverb/plate_lines.h>

#include <zerizizerid/reverb/detail/line_runs.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <cassert>

namespace dsp::PlateReverb {

using dsp::detail::Advanced;
using dsp::detail::FramesBeforeWrap;

inline float Comb::FeedbackLoop::Exchange(float& slot, float input) {
    const float delayed = slot;
    stateHF += (delayed - stateHF) * dampingHFComplement;
    stateLF += (stateHF - stateLF) * dampingLF;
    slot = input + (stateHF - stateLF) * feedback;
    return delayed;
}

void Comb::SetBufferSize(unsigned size) {
    buffer_.assign(size, 0.0f);
    if (position_ >= size) position_ = 0;
}

void Comb::SetDampingHF(float damping) {
    if (dsp::detail::TakeWithin(dampingHF_, damping, 0, 1)) loop_.dampingHFComplement = 1 - dampingHF_;
}

void Comb::Reset() {
    std::ranges::fill(buffer_, 0.0f);
    loop_.stateHF = loop_.stateLF = 0;
}

float Comb::ProcessSample(float input) {
    assert(!buffer_.empty());
    const float output = loop_.Exchange(buffer_[position_], dsp::detail::AdmitSample(input));
    position_ = Advanced(position_, 1, buffer_.size());
    return output;
}

// Side by side, the combs hide the latency of each other's damping filters.
void Comb::ProcessBank(const Bank& bank, std::span<const float> in, float* sum) {
    while (!in.empty()) {
        std::size_t run = in.size();
        std::array<FeedbackLoop, kBankSize> loops;
        std::array<float*, kBankSize> slots;
        for (std::size_t k = 0; k < kBankSize; ++k) {
            Comb& comb = *bank[k];
            run = FramesBeforeWrap(run, comb.position_, comb.buffer_.size());
            loops[k] = comb.loop_;
            slots[k] = &comb.buffer_[comb.position_];
        }
        for (std::size_t i = 0; i < run; ++i) {
            const float input = in[i];
            float total = 0;
            for (std::size_t k = 0; k < kBankSize; ++k) total += loops[k].Exchange(slots[k][i], input);
            sum[i] = total;
        }
        for (std::size_t k = 0; k < kBankSize; ++k) {
            Comb& comb = *bank[k];
            comb.loop_ = loops[k];
            comb.position_ = Advanced(comb.position_, run, comb.buffer_.size());
        }
        in = in.subspan(run);
        sum += run;
    }
}

void AllPass::SetBufferSize(unsigned size) {
    buffer_.assign(size, 0.0f);
    if (position_ >= size) position_ = 0;
}

void AllPass::Reset() {
    std::ranges::fill(buffer_, 0.0f);
}

float AllPass::ProcessSample(float input) {
    input = dsp::detail::AdmitSample(input);
    ProcessInPlace({&input, 1});
    return input;
}

void AllPass::ProcessInPlace(std::span<float> samples) {
    assert(!buffer_.empty());
    const float feedback = feedback_;
    while (!samples.empty()) {
        const std::size_t run = FramesBeforeWrap(samples.size(), position_, buffer_.size());
        float* slots = &buffer_[position_];
        for (std::size_t i = 0; i < run; ++i) {
            const float delayed = slots[i];
            const float input = samples[i];
            slots[i] = feedback * delayed + input;
            samples[i] = delayed - input;
        }
        position_ = Advanced(position_, run, buffer_.size());
        samples = samples.subspan(run);
    }
}

}  // namespace dsp::PlateReverb
