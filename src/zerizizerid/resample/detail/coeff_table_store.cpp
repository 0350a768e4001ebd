/*
 * Computes the windowed-sinc rows that a resampler multiplies with its input, and decides when two
 * keys mean the same table. The constructor fills one row for each phase through BuildTable(),
 * with row p standing for a shift of p/phases of a sample. The key's noise floor selects the
 * window.
 */
#include <zerizizerid/resample/detail/coeff_table_store.h>

#include <zerizizerid/utils/detail/bessel.h>
#include <zerizizerid/utils/detail/windowed_sinc.h>

#include <cmath>
#include <numbers>

namespace dsp {
namespace {

constexpr double kKeyTolerance = 0.00001;
// Rows are padded to a multiple of this many doubles: 13 taps take a stride of 16.
constexpr std::size_t kRowAlignment = 8;
constexpr double kLowestKaiserFloorDb = 60;

/// Kaiser's empirical beta for a stop-band attenuation.
double KaiserBeta(double attenuationDb) {
    return (attenuationDb - 8.7) * 0.1102;
}

}  // namespace

bool CoeffTableKey::Matches(const CoeffTableKey& other) const {
    return sourceRate == other.sourceRate && destRate == other.destRate && phases == other.phases &&
           order == other.order && std::abs(nyquistShift - other.nyquistShift) < kKeyTolerance &&
           std::abs(noiseFloorDb - other.noiseFloorDb) < kKeyTolerance;
}

// The initialisers build on one another, the peak on beta and the size on the stride, so the
// members must keep their declared order.
CoeffTableStore::CoeffTableStore(const CoeffTableKey& key, double cutoffScale)
    : key_(key),
      stride_((key.order + kRowAlignment - 1) / kRowAlignment * kRowAlignment),
      kaiserBeta_(KaiserBeta(key.noiseFloorDb)),
      kaiserPeak_(detail::FixedSeriesI0(kaiserBeta_)),
      taps_(key.phases * stride_) {
    for (int phase = 0; phase < key.phases; ++phase)
        BuildTable(key.order, static_cast<double>(phase) / key.phases, cutoffScale, &taps_[phase * stride_]);
}

void CoeffTableStore::BuildTable(int order, double phase, double scale, double* row) const {
    // A lone tap passes its sample unchanged, and a centre of 0 would make the Blackman window
    // divide by zero.
    if (order == 1) {
        row[0] = 1;
        return;
    }
    const int centre = order / 2;
    const auto window = [&](double distance) {
        if (key_.noiseFloorDb < kLowestKaiserFloorDb) return detail::Blackman(distance / centre);
        // The phase stays below 1, so the distance stays short of centre + 1 and the root's
        // argument stays positive.
        const double reach = distance / (centre + 1);
        return detail::FixedSeriesI0(kaiserBeta_ * std::sqrt(1 - reach * reach)) / kaiserPeak_;
    };
    for (int tap = 0; tap < order; ++tap) {
        const double distance = tap - centre - phase;
        // Dividing by the scale keeps the gain near 1, as a sinc twice as wide sums to about twice
        // as much.
        row[tap] = window(distance) * detail::Sinc(std::numbers::pi * distance / scale) / scale;
    }
}

}  // namespace dsp
