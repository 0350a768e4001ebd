/*
 * Holds one finely sampled kernel and the table cut from it, and forwards reads to that table.
 * SetKernel() designs the kernel and cuts it for a ratio of 1, while SetRatio() cuts the same
 * kernel more coarsely, which stretches it over more input samples. A ratio therefore has to be
 * set again after a new kernel.
 */
#include <zerizizerid/resample/interpolator.h>

#include <kivaccelerate/arithmetic.h>

#include <algorithm>
#include <cassert>
#include <numeric>

namespace dsp::stretch::zavor {

Interpolator::Interpolator(int phases) : phases_(phases) {
    assert(phases >= 1);
}

Interpolator::Interpolator(const Interpolator&) = default;
Interpolator::Interpolator(Interpolator&&) noexcept = default;
Interpolator& Interpolator::operator=(const Interpolator&) = default;
Interpolator& Interpolator::operator=(Interpolator&&) noexcept = default;
Interpolator::~Interpolator() = default;

void Interpolator::SetKernel(float width) {
    const auto phases = static_cast<float>(phases_);
    masterKernel_ = dsp::detail::SincPrototype(phases_, width);
    const float sum = std::accumulate(masterKernel_.begin(), masterKernel_.end(), 0.0f);
    // A row takes one tap in `phases`, so a total of `phases` makes each row sum to about 1 and
    // keeps a constant signal at its level.
    kivaccelerate::utility::MulConstant_InPlace(masterKernel_.size(), masterKernel_.data(), phases / sum);
    table_.Slice(masterKernel_, phases_, 1);
}

void Interpolator::SetRatio(float ratio) {
    // Without a kernel the ratio is dropped, not kept for later.
    if (masterKernel_.empty()) return;
    const auto phases = static_cast<float>(phases_);
    // With 32 phases, a ratio of 2 leaves 16 and a gain of 0.5, and a first row of 17 taps grows
    // to 33. Rounding makes the stretch approximate: 1.5 leaves 21 phases, a factor of about 1.52.
    const int activePhases = ratio > 1 ? std::max(static_cast<int>(phases / ratio + 0.5f), 1) : phases_;
    table_.Slice(masterKernel_, activePhases, static_cast<float>(activePhases) / phases);
}

int Interpolator::GetKernelLength() const {
    return table_.FirstRowLength();
}

void Interpolator::Interpolate(const float* const* inputs, int channels, int length, double position,
                               float* const* outputs, int outputOffset, int count, double step) const {
    assert(channels >= 0 && length >= 0 && outputOffset >= 0);
    // ReadRun() takes an unsigned count, in which a negative one would become huge.
    table_.ReadRun({inputs, static_cast<std::size_t>(channels)}, length, position, step, outputs,
                   outputOffset, std::max(count, 0));
}

void Interpolator::InterpolateNSamples(const float* const* inputs, int channels, int length, double position,
                                       float* const* outputs, int outputIndex) const {
    assert(channels >= 0 && length >= 0 && outputIndex >= 0);
    table_.Read({inputs, static_cast<std::size_t>(channels)}, length, position, outputs, outputIndex);
}

}  // namespace dsp::stretch::zavor
