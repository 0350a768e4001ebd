/*
 * Builds one long sinc prototype and slices it at six strides, so that wider, lower cut-off
 * kernels come from the same table. Process() picks one bank for the whole run and reads all
 * channels at each position. It changes nothing in the object, which is why the two shared
 * instances can serve many readers.
 */
#include <zerizizerid/stretch/dezido/detail/resampler.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>

#include <cassert>
#include <cmath>
#include <numeric>

namespace dsp::stretch::dezido {
namespace {

constexpr float kBanksPerUnitStretch = 3;

Resampler WithKernel(unsigned phases, float width) {
    Resampler resampler{phases};
    resampler.SetKernel(width);
    return resampler;
}

}  // namespace

const Resampler& Resampler::ForTimeDomain() {
    static const Resampler resampler = WithKernel(1024, 12);
    return resampler;
}

const Resampler& Resampler::ForVocoder() {
    static const Resampler resampler = WithKernel(8192, 16);
    return resampler;
}

Resampler::Resampler(unsigned phases) : phases_(static_cast<int>(phases)) {
    // The widest bank divides the phases by 8/3: 2 phases still round to a stride of 1, while a
    // single one would round to 0.
    assert(phases_ >= 2);
}

void Resampler::SetKernel(float width) {
    assert(width >= 1);
    std::vector<float> prototype = dsp::detail::SincPrototype(phases_, width);

    // Summed in float, this many taps would leave a gain error above the kernel's noise floor.
    const double sum = std::accumulate(prototype.begin(), prototype.end(), 0.0);
    // Taps of the narrowest bank lie a full `phases_` entries apart, so a table that sums to
    // `phases_` gives them a sum of about 1.
    kivaccelerate::utility::MulConstant_InPlace(prototype.size(), prototype.data(),
                                                static_cast<float>(phases_ / sum));

    const auto phases = static_cast<float>(phases_);
    for (int bank = 0; bank < kBanks; ++bank) {
        const float stretch = static_cast<float>(bank) / kBanksPerUnitStretch + 1;
        const int stride = RoundToInt32(phases / stretch);
        // A smaller stride takes more taps, so the scale shrinks with it. It follows the rounded
        // stride and not the exact stretch: 1024 phases at 5/3 give a stride of 614 and a scale of
        // 614 / 1024.
        banks_[bank].Slice(prototype, stride, static_cast<float>(stride) / phases);
    }
}

void Resampler::Process(const float* const* input, unsigned numChannels, unsigned ringLength, double position,
                        float* const* output, unsigned outputOffset, unsigned count, double increment,
                        float bandwidthFactor) const {
    assert(ringLength >= 1);
    const kivaccelerate::DenormalGuard guard;
    // A factor of 1.4 gives round(1.2) = 1, the 4/3 bank. Factors below 1 use bank 0, and large
    // ones the last bank.
    const int bank = ClampInt(RoundToInt32((bandwidthFactor - 1) * kBanksPerUnitStretch), 0, kBanks - 1);
    for (std::size_t i = 0; i < count; ++i, position += increment) {
        // A remainder, not one subtraction, because a start or an increment may span several
        // rings: 2500 in a ring of 1000 becomes 500.
        if (position >= ringLength) position = std::fmod(position, ringLength);
        banks_[bank].Read({input, numChannels}, ringLength, position, output, outputOffset + i);
    }
}

}  // namespace dsp::stretch::dezido
