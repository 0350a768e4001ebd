/*
 * Runs samples through a cascade of IIR sections, each feeding the next, with one set of delays a
 * section carried from call to call. Second-order cascades take a grouped path that interleaves up
 * to four sections per sample, and other orders go sample by sample; both rest on Step(). Float
 * input passes through blocks of doubles. Taps are normalized when set, so the filter loops never
 * divide.
 */
#include <kivaccelerate/conversion.h>
#include <kivaccelerate/iir_state.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <utility>

namespace kivaccelerate {
namespace {

// Order 2 has 6 taps: b0 b1 b2 a0 a1 a2.
constexpr std::size_t TapsPerSection(std::size_t order) {
    return 2 * order + 2;
}

/// One sample through one section. The feedback is subtracted last, since it is the last term to be ready.
inline double Step(std::size_t order, const double* taps, double* delays, double in) {
    // This points at a0, so feedback[k] is the section's a_k. feedback[0] is never read, since the
    // taps are already divided by it.
    const double* feedback = taps + order + 1;
    const double out = taps[0] * in + delays[0];
    // The ascending order matters: delays[k - 1] takes the old delays[k], which the next round
    // overwrites.
    for (std::size_t k = 1; k < order; ++k) delays[k - 1] = (taps[k] * in + delays[k]) - feedback[k] * out;
    delays[order - 1] = taps[order] * in - feedback[order] * out;
    return out;
}

/// Runs several biquads side by side with their delays in registers: one alone waits on its own feedback.
template <std::size_t... kSection>
void RunBiquads(const double* taps, double* delays, std::size_t count, const double* in, double* out,
                std::index_sequence<kSection...>) {
    // The delays are copied to a local array for the run and stored back once at the end. The
    // comma folds run left to right, so a sample passes the sections in cascade order.
    constexpr std::size_t kOrder = 2;
    double held[][kOrder] = {{delays[kSection * kOrder], delays[kSection * kOrder + 1]}...};
    for (std::size_t i = 0; i < count; ++i) {
        double sample = in[i];
        ((sample = Step(kOrder, taps + kSection * TapsPerSection(kOrder), held[kSection], sample)), ...);
        out[i] = sample;
    }
    ((delays[kSection * kOrder] = held[kSection][0], delays[kSection * kOrder + 1] = held[kSection][1]), ...);
}

/// Runs the first `sections` biquads in groups of kGroup, and what is left as one smaller group.
template <std::size_t kGroup = 4>
void RunBiquadCascade(std::size_t sections, const double* taps, double* delays, std::size_t count,
                      const double* in, double* out) {
    // With 7 sections, one group of 4 runs here and the recursion handles the other 3 as one
    // group. Once a group has run, its output is the input of the next. With no sections nothing
    // is written to `out`, so callers must cover that case.
    for (; sections >= kGroup; sections -= kGroup) {
        RunBiquads(taps, delays, count, in, out, std::make_index_sequence<kGroup>());
        taps += kGroup * TapsPerSection(2);
        delays += kGroup * 2;
        in = out;
    }
    if constexpr (kGroup > 1) RunBiquadCascade<kGroup - 1>(sections, taps, delays, count, in, out);
}

/// Takes floats through `filter`, which works in place on a block of doubles.
template <class Filter>
void InDoubleBlocks(std::size_t count, const float* in, float* out, Filter filter) {
    // Each block is read in full before its output is written, so `out` may be `in`.
    std::array<double, 256> block;
    for (std::size_t done = 0; done < count; done += block.size()) {
        const std::size_t length = std::min(block.size(), count - done);
        utility::Convert(length, in + done, block.data());
        filter(length, block.data());
        utility::Convert(length, block.data(), out + done);
    }
}

}  // namespace

// sections_ is declared before delays_ and is therefore ready when it sizes them. The vector
// starts at zero, which is the silence before the first sample.
IIRState_Double::IIRState_Double(std::size_t order, std::span<const double> taps)
    : order_(order),
      sections_(taps.size() / TapsPerSection(order)),
      taps_(taps.size()),
      delays_(sections_ * order) {
    assert(order >= 1 && taps.size() % TapsPerSection(order) == 0);
    SetTaps(taps);
}

void IIRState_Double::SetTaps(std::span<const double> taps) {
    assert(taps.size() == taps_.size());
    const std::size_t stride = TapsPerSection(order_);
    for (std::size_t first = 0; first < sections_ * stride; first += stride) {
        // With a0 = 2, a b0 of 1 is stored as 0.5. An a0 of 0 leaves the section's taps as they
        // are.
        const double a0 = taps[first + order_ + 1];
        for (std::size_t k = first; k < first + stride; ++k)
            taps_[k] = a0 == 0 || a0 == 1 ? taps[k] : taps[k] / a0;
    }
}

void IIRState_Double::Clear() {
    std::ranges::fill(delays_, 0.0);
}

bool IIRState_Double::HistoryIsWithin(double limit) const {
    // Without sections there are no delays, and the answer is true.
    return std::ranges::all_of(delays_, [limit](double delay) { return std::abs(delay) <= limit; });
}

void IIRState_Double::Process(std::size_t count, const double* in, double* out) {
    // A cascade without sections must take the other branch, which copies the input to the output.
    if (order_ == 2 && sections_ > 0) {
        RunBiquadCascade(sections_, taps_.data(), delays_.data(), count, in, out);
    } else {
        for (std::size_t i = 0; i < count; ++i) out[i] = Process(in[i]);
    }
}

void IIRState_Double::Process(std::size_t count, const float* in, float* out) {
    InDoubleBlocks(count, in, out, [&](std::size_t length, double* block) { Process(length, block, block); });
}

void IIRState_Double::ProcessInSeries(std::span<IIRState_Double* const> biquads, std::size_t count,
                                      const float* in, float* out) {
    constexpr std::size_t kOrder = 2;
    constexpr std::size_t kTaps = TapsPerSection(kOrder);
    assert(biquads.size() <= kMaxSeries);
    // The cascade steps through taps and delays at fixed strides, so the separate states are
    // gathered into contiguous arrays. The states must be distinct: one listed twice would start
    // both places from the same delays and keep only the later result.
    std::array<double, kMaxSeries * kTaps> taps{};
    std::array<double, kMaxSeries * kOrder> delays{};
    for (std::size_t i = 0; i < biquads.size(); ++i) {
        assert(biquads[i]->order_ == kOrder && biquads[i]->sections_ == 1);
        std::copy_n(biquads[i]->taps_.data(), kTaps, &taps[i * kTaps]);
        std::copy_n(biquads[i]->delays_.data(), kOrder, &delays[i * kOrder]);
    }
    InDoubleBlocks(count, in, out, [&](std::size_t length, double* block) {
        RunBiquadCascade(biquads.size(), taps.data(), delays.data(), length, block, block);
    });
    // Only the delays changed, so only they go back to their states.
    for (std::size_t i = 0; i < biquads.size(); ++i)
        std::copy_n(&delays[i * kOrder], kOrder, biquads[i]->delays_.data());
}

double IIRState_Double::Process(double sample) {
    for (std::size_t section = 0; section < sections_; ++section)
        sample = Step(order_, &taps_[section * TapsPerSection(order_)], &delays_[section * order_], sample);
    return sample;
}

}  // namespace kivaccelerate
