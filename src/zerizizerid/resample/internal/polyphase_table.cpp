/*
 * Cuts an oversampled windowed sinc into rows of taps and reads periodic signals through them.
 * SincPrototype() designs and windows the kernel, Slice() turns it into the table, and Read()
 * picks the row nearest to the fractional position and takes its dot product with the input:
 * directly where the row fits inside the period, through CopyPeriodic() where it crosses the seam.
 * Slice() has to come before a read, and reads leave the table unchanged.
 */
#include <zerizizerid/resample/internal/polyphase_table.h>

#include <kivaccelerate/copy.h>
#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/statistics.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/utils/detail/windowed_sinc.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace dsp::detail {
namespace {

using kivaccelerate::utility::DotProduct;

constexpr double kKaiserBeta = 12;
constexpr std::size_t kRowAlignment = 8;
constexpr std::size_t kGatherLength = 256;

/// Gathering first gives the bits of an unwrapped read, so a ring sounds the same wherever its seam lies.
float WrappedDotProduct(std::span<const float> period, std::int64_t first, std::span<const float> taps) {
    // The buffer is on the stack, so a wrapped read allocates nothing. Longer rows pass through it
    // in pieces: 300 taps take one of 256 and one of 44.
    std::array<float, kGatherLength> gathered;
    float sum = 0;
    for (std::size_t done = 0; done < taps.size(); done += kGatherLength) {
        const std::size_t count = std::min(kGatherLength, taps.size() - done);
        CopyPeriodic(period, first + static_cast<std::int64_t>(done), {gathered.data(), count});
        sum += DotProduct(count, gathered.data(), &taps[done]);
    }
    return sum;
}

}  // namespace

std::size_t PrototypeLength(double wanted) {
    // The negated test also turns away NaN. The limit keeps the result within int, to which
    // WindowPrototype() casts it. 512 becomes 513, and 513 stays.
    if (!(wanted >= 0 && wanted < std::numeric_limits<int>::max()))
        throw std::length_error("vector<T> too long");
    return static_cast<std::size_t>(wanted) | 1;
}

void WindowPrototype(std::span<float> prototype) {
    AudioProcessor::ApplyKaiserWindow(prototype.data(), static_cast<int>(prototype.size()), kKaiserBeta,
                                      AudioProcessor::kUnitMean);
}

std::vector<float> SincPrototype(int phases, float width) {
    std::vector<float> prototype(PrototypeLength(width * 2.0f * static_cast<float>(phases)));
    const std::size_t centre = prototype.size() / 2;
    for (std::size_t i = 0; i <= centre; ++i) {
        // Tap i lies i / phases input samples from the centre, so the sinc crosses zero at each
        // further multiple of phases.
        const double radians = static_cast<double>(i) * std::numbers::pi / phases;
        prototype[centre - i] = prototype[centre + i] = static_cast<float>(Sinc(radians));
    }
    WindowPrototype(prototype);
    return prototype;
}

void CopyPeriodic(std::span<const float> period, std::int64_t first, std::span<float> run) {
    // Has to come first, as the remainder below would divide by zero.
    if (period.empty()) {
        kivaccelerate::utility::Zero(run.size(), run.data());
        return;
    }
    // The remainder takes the sign of `first`, so a negative one is moved up by a period: with 8
    // samples, -3 starts at index 5.
    const std::int64_t remainder = first % std::ssize(period);
    auto start = static_cast<std::size_t>(remainder < 0 ? remainder + std::ssize(period) : remainder);
    while (!run.empty()) {
        const std::size_t count = std::min(run.size(), period.size() - start);
        kivaccelerate::utility::Move(count, &period[start], run.data());
        run = run.subspan(count);
        start = 0;
    }
}

void PolyphaseTable::Slice(std::span<const float> prototype, int phases, float gain) {
    assert(phases >= 1 && prototype.size() % 2 == 1);
    const std::int64_t length = std::ssize(prototype);
    phases_ = phases;
    // Room for the longest row, size / phases + 1 taps, rounded up to the alignment: 513 taps in
    // 32 phases need 17 and get 24.
    rowStride_ = (prototype.size() / phases + kRowAlignment) / kRowAlignment * kRowAlignment;
    rows_.resize(static_cast<std::size_t>(phases) + 1);
    // The zeros matter, since a row's length can count one tap more than the loop below writes.
    // With 513 taps in 32 phases, row 1 starts at tap 1 and receives 16 taps, but its length is
    // 512 / 32 + 1 = 17.
    taps_.assign(rows_.size() * rowStride_, 0.0f);

    for (std::size_t phase = 0; phase < rows_.size(); ++phase) {
        // With 513 taps in 32 phases, row 5 has its centre at tap 251, so it looks back 7 samples
        // and starts at tap 27.
        const std::int64_t centreTap = length / 2 - static_cast<std::int64_t>(phase);
        // A prototype narrower than one input sample starts after the whole position in its late rows.
        const std::int64_t lookBack = centreTap < 0 ? -1 : centreTap / phases;
        const std::int64_t firstTap = centreTap - lookBack * phases;
        rows_[phase] = {static_cast<std::int32_t>(lookBack),
                        static_cast<std::uint32_t>((length - firstTap) / phases + 1)};
        float* row = &taps_[phase * rowStride_];
        for (std::int64_t tap = firstTap; tap < length; tap += phases) *row++ = gain * prototype[tap];
    }
}

void PolyphaseTable::Read(std::span<const float* const> in, std::size_t length, double position,
                          float* const* out, std::size_t outIndex) const {
    assert(!rows_.empty());
    auto whole = static_cast<std::int64_t>(position);
    // The cast truncates towards zero, so a negative fractional position needs one less: -0.25
    // becomes -1 with a fraction of 0.75.
    if (static_cast<double>(whole) > position) --whole;
    // Rounding can give phases_ itself, which is why there is one more row. With 513 taps in 32
    // phases, position 9.99 takes row 32, which looks back 7 from 9 and starts at sample 2, just
    // as row 0 does from position 10.
    const auto phase = static_cast<std::size_t>(phases_ * (position - static_cast<double>(whole)) + 0.5);
    const std::span taps{&taps_[phase * rowStride_], rows_[phase].length};
    const std::int64_t first = whole - rows_[phase].lookBack;
    // The sign is tested before the cast, which would turn a negative start into a huge index.
    const bool inside = first >= 0 && static_cast<std::size_t>(first) + taps.size() <= length;

    for (std::size_t channel = 0; channel < in.size(); ++channel) {
        out[channel][outIndex] = inside ? DotProduct(taps.size(), in[channel] + first, taps.data())
                                        : WrappedDotProduct({in[channel], length}, first, taps);
    }
}

void PolyphaseTable::ReadRun(std::span<const float* const> in, std::size_t length, double position,
                             double step, float* const* out, std::size_t outIndex, std::size_t count) const {
    const kivaccelerate::DenormalGuard guard;
    for (std::size_t i = 0; i < count; ++i, position += step) Read(in, length, position, out, outIndex + i);
}

}  // namespace dsp::detail
