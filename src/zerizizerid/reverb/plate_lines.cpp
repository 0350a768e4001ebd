#include <zerizizerid/reverb/plate_lines.h>

#include <zerizizerid/reverb/detail/line_runs.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <functional>
#include <memory>

namespace dsp::PlateReverb {
namespace {

/// The largest float below 2: the dampings' poles, 1 minus their steps, stay inside the unit circle.
constexpr float kLargestDampingStep = 2 - 0x1p-23f;

/// What a held loop gives back of each echo at its loudest frequency.
constexpr double kHeldLoopGain = 1 - 1.0 / 1024;

/// The largest gain over all frequencies of the loop's two dampings: the one-pole low-pass
/// c / (1 - (1 - c) z^-1) of the highs, then the remainder of the one-pole low-pass of the lows, l. With
/// u = 1 - cos w the squared gain is 2 c^2 b^2 u / ((c^2 + 2 a u) (l^2 + 2 b u)), a = 1 - c and b = 1 - l,
/// which rises from u = 0 up to u = c l / (2 sqrt(a b)) where a b > 0, and all the way to u = 2 otherwise.
double DampingPeakGain(double complement, double dampingLF) {
    if (complement == 0) return 0;
    const double hfPole = 1 - complement;
    if (dampingLF == 0) return std::max(1.0, complement / (1 + hfPole));
    const double lfPole = 1 - dampingLF;
    double u = 2;
    if (hfPole * lfPole > 0) u = std::min(u, complement * dampingLF / (2 * std::sqrt(hfPole * lfPole)));
    const double hfSquared = complement * complement / (complement * complement + 2 * hfPole * u);
    const double lfSquared = 2 * lfPole * lfPole * u / (dampingLF * dampingLF + 2 * lfPole * u);
    return std::sqrt(hfSquared * lfSquared);
}

}  // namespace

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

void Comb::SetFeedback(float feedback) {
    if (dsp::detail::TakeFinite(settings_.feedback, feedback)) UpdateLoop();
}

void Comb::SetDampingHF(float damping) {
    if (!dsp::detail::TakeFinite(dampingHF_, damping)) return;
    settings_.dampingHFComplement = 1 - dampingHF_;
    UpdateLoop();
}

void Comb::SetDampingLF(float damping) {
    if (dsp::detail::TakeFinite(settings_.dampingLF, damping)) UpdateLoop();
}

// Up to a loop gain of 1 the echoes die away, whatever the length of the line; above it, at a long line,
// some frequency near the loudest comes back louder on every pass.
void Comb::UpdateLoop() {
    loop_.dampingHFComplement = std::clamp(settings_.dampingHFComplement, 0.0f, kLargestDampingStep);
    loop_.dampingLF = std::clamp(settings_.dampingLF, 0.0f, kLargestDampingStep);
    const double peak = DampingPeakGain(loop_.dampingHFComplement, loop_.dampingLF);
    const float feedback = settings_.feedback;
    loop_.feedback = std::abs(feedback) * peak < 1
                         ? feedback
                         : std::copysign(static_cast<float>(kHeldLoopGain / peak), feedback);
}

void Comb::Reset() {
    std::ranges::fill(buffer_, 0.0f);
    loop_.stateHF = loop_.stateLF = 0;
}

// A host that calls this for every sample waits on the loop's state, which goes through memory from call to
// call: the wrap compares the slot with the end of the line rather than work out its length.
float Comb::ProcessSample(float input) {
    assert(!buffer_.empty());
    float& slot = buffer_[position_];
    const float output = loop_.Exchange(slot, dsp::detail::AdmitOneSample(input));
    position_ = &slot + 1 == std::to_address(buffer_.end()) ? 0 : position_ + 1;
    return output;
}

// Side by side, the combs hide the latency of each other's damping filters. They go four at a time, so that
// the loops' states stay in registers: with all eight, they went through the stack on every sample, and the
// bank's speed moved with where the lines happened to lie in memory. The second four add on to the sums of
// the first in the same order as a single pass would.
void Comb::ProcessBank(const Bank& bank, std::span<const float> in, float* sum) {
    constexpr std::size_t kGroup = 4;
    static_assert(kBankSize % kGroup == 0);
    assert(std::less_equal<>{}(in.data() + in.size(), sum) ||
           std::less_equal<>{}(sum + in.size(), in.data()));
    while (!in.empty()) {
        std::size_t run = in.size();
        for (const auto& comb : bank) run = FramesBeforeWrap(run, comb->position_, comb->buffer_.size());
        for (std::size_t first = 0; first < kBankSize; first += kGroup) {
            std::array<FeedbackLoop, kGroup> loops;
            std::array<float*, kGroup> slots;
            for (std::size_t k = 0; k < kGroup; ++k) {
                Comb& comb = *bank[first + k];
                loops[k] = comb.loop_;
                slots[k] = &comb.buffer_[comb.position_];
            }
            for (std::size_t i = 0; i < run; ++i) {
                const float input = in[i];
                float total = first == 0 ? 0.0f : sum[i];
#pragma GCC unroll 4
                for (std::size_t k = 0; k < kGroup; ++k) total += loops[k].Exchange(slots[k][i], input);
                sum[i] = total;
            }
            for (std::size_t k = 0; k < kGroup; ++k) {
                Comb& comb = *bank[first + k];
                comb.loop_ = loops[k];
                comb.position_ = Advanced(comb.position_, run, comb.buffer_.size());
            }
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
