/*
 * Finds a built-in impulse response by its name and converts it from 16-bit integers to floats,
 * resampling it when the rate is not 44.1 kHz.
 */
#include <zerizizerid/guitarsuite/box_impulses.h>

#include <kivaccelerate/conversion.h>
#include <zerizizerid/resample/resampler.h>
#include <zerizizerid/utils/rounding.h>

#include <span>
#include <string>
#include <utility>

namespace dsp::guitarsuite::boxmodeler {
namespace {

#include <zerizizerid/guitarsuite/detail/box_impulse_data.inc>

constexpr unsigned kTableRate = 44100;
constexpr int kFractionBits = 15;
constexpr float kBestQuality = 1;

std::span<const std::int16_t> SamplesOf(const ModelEntry& entry) {
    return {entry.data, entry.sizeInBytes / sizeof(std::int16_t)};
}

std::span<const std::int16_t> LookupModelData(unsigned model, unsigned mic) {
    const std::string name = "Model" + std::to_string(model) + ".dat" + std::to_string(mic);
    // The table ends with a null name. A pair that matches nothing falls through to the first
    // entry.
    for (const ModelEntry* entry = kModelEntries; entry->name != nullptr; ++entry)
        if (name == entry->name) return SamplesOf(*entry);
    return SamplesOf(kModelEntries[0]);
}

}  // namespace

void GenerateImpulse(kivcore::utility::SmallBlockAllocator::vector<float>& out, float sampleRate,
                     unsigned model, unsigned mic) {
    const auto stored = LookupModelData(model, mic);
    kivcore::utility::SmallBlockAllocator::vector<float> response(stored.size());
    // With 15 fraction bits, a stored 16384 becomes 0.5.
    kivaccelerate::utility::Convert(stored.size(), stored.data(), response.data(), kFractionBits);

    // 44100 is exact as a float, so this comparison is reliable and that rate skips the resampler.
    // Other rates are rounded to whole hertz.
    if (sampleRate == kTableRate)
        out = std::move(response);
    else
        utility::Resample(kTableRate, RoundHalfAway<unsigned>(sampleRate),
                          static_cast<unsigned>(response.size()), response.data(), out, kBestQuality);
}

}  // namespace dsp::guitarsuite::boxmodeler
