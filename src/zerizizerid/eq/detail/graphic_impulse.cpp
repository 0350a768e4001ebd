/*
 * Keeps one side, from the centre tap outwards, of a symmetric equaliser impulse that is the sum
 * of one impulse per band, each weighted by its gain. It starts as a unit impulse with every gain
 * at 1, and a gain change adds just the difference for that band. A band's own impulse is designed
 * when first needed, by drawing its frequency response, transforming it back and windowing it, and
 * is then reused.
 */
#include <zerizizerid/eq/detail/graphic_impulse.h>

#include <kivaccelerate/arithmetic.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/cosine_windows.h>
#include <zerizizerid/utils/power_of_two.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::detail {
namespace {

constexpr double kLowestCentreHz = 31.25;
constexpr double kTopEdgeHz = 50000;
constexpr int kInverse = -1;

/// Keeps a bin that lies on a centre from being rounded into the band below.
constexpr double kCentreTolerance = 1e-7;

double BandRatio(int bands) {
    constexpr double kCubeRootOfTwo = 1.2599210498948732;
    // Thirty bands take three to an octave, twenty take two, and other counts one: ten bands reach
    // up to 31.25 * 2^9 = 16000 Hz.
    return bands == 30 ? kCubeRootOfTwo : bands == 20 ? std::numbers::sqrt2 : 2;
}

/// The first power of two above one and a half times the span of the taps.
int DesignSize(int halfLength) {
    // A half length of 1025 gives 3 * 1024 = 3072, whose logarithm rounds down to 11, and so a
    // size of 4096. The half length must be at least 2, or the logarithm is taken of 0.
    return 2 << FloorLog2(3 * (halfLength - 1));
}

/// The four-term Blackman-Harris window, `offset` taps from its peak.
double Window(std::size_t offset, std::size_t lastOffset) {
    // The angle runs from pi at the centre tap, the window's peak, to 2 pi at the last tap.
    const double angle =
        std::numbers::pi * static_cast<double>(lastOffset + offset) / static_cast<double>(lastOffset);
    return BlackmanHarrisAt(angle);
}

/// The band's share at `position`, which counts bands from the lowest centre. Neighbours add up to 1.
double Share(int band, double position) {
    // Below the lowest centre there is no neighbour to share with, so the first band takes
    // everything.
    if (!(position >= 0)) return band == 0 ? 1 : 0;
    const int below = SaturatingCast(position + kCentreTolerance);
    if (below != band && below != band - 1) return 0;
    // At position 2.25 band 2 gets (1 + cos(pi / 4)) / 2 = 0.854 and band 3 the remaining 0.146.
    const double falling = (1 + std::cos(std::numbers::pi * (position - below))) / 2;
    return below == band ? falling : 1 - falling;
}

}  // namespace

GraphicImpulse::GraphicImpulse(int halfLength, int bands, int sampleRate)
    : sampleRate_(sampleRate),
      bandRatio_(BandRatio(bands)),
      taps_(halfLength),
      bands_(bands),
      fft_(DesignSize(halfLength)),
      re_(DesignSize(halfLength)),
      im_(DesignSize(halfLength)) {
    // Reserved now so that DesignBand() need not allocate later; the vector stays empty, which
    // marks the band as not designed.
    for (Band& band : bands_) band.unitTaps.reserve(taps_.size());
    BuildFlatImpulse();
}

void GraphicImpulse::BuildFlatImpulse() {
    std::ranges::fill(taps_, 0.0);
    // As the shares add up to 1, all bands at a gain of 1 sum to a unit impulse. Designed bands
    // stay valid, since their taps do not depend on the gain.
    taps_[0] = 1;
    for (Band& band : bands_) band.appliedGain = 1;
}

void GraphicImpulse::UpdateImpulse(int band, double gainDb) {
    auto& [unitTaps, appliedGain] = bands_[band];
    const double gain = DbToGain(gainDb);
    if (gain == appliedGain) return;
    if (unitTaps.empty()) DesignBand(band, unitTaps);
    // Going from a gain of 1 to 2 adds the band's taps once; going back subtracts them.
    kivaccelerate::utility::AddProductConstant(taps_.size(), unitTaps.data(), taps_.data(),
                                               gain - appliedGain);
    appliedGain = gain;
}

void GraphicImpulse::DesignBand(int band, std::vector<double>& taps) {
    taps.assign(taps_.size(), 0.0);
    const double centreHz = kLowestCentreHz * std::pow(bandRatio_, band);
    const double lowerHz = band == 0 ? 0 : centreHz / bandRatio_;
    const double upperHz = band + 1 == std::ssize(bands_) ? kTopEdgeHz : centreHz * bandRatio_;
    // Such a band covers the whole spectrum, so its impulse is a single 1.
    if (lowerHz == 0 && upperHz >= sampleRate_ / 2) {
        taps[0] = 1;
        return;
    }
    DrawShape(band);
    DrawEndBins(lowerHz, centreHz, upperHz);
    // The spectrum is real and even, so the result is real and the imaginary part can be ignored.
    // The transform does not scale, hence the division by its size below.
    fft_.FFT(re_.data(), im_.data(), kInverse);
    for (std::size_t i = 0; i < taps.size(); ++i)
        taps[i] = Window(i, taps.size() - 1) * re_[i] / fft_.GetSize();
}

void GraphicImpulse::DrawShape(int band) {
    const int size = fft_.GetSize();
    const double logRatio = std::log(bandRatio_);
    // The previous band's transform left its results here.
    std::ranges::fill(im_, 0.0);
    re_[0] = 0;
    for (int bin = 1; bin <= size / 2; ++bin) {
        const double hz = bin * sampleRate_ / size;
        // The mirrored bin keeps the spectrum even. Bin 0 is left out of the loop because its
        // logarithm would be infinite.
        re_[bin] = re_[size - bin] = Share(band, std::log(hz / kLowestCentreHz) / logRatio);
    }
}

void GraphicImpulse::DrawEndBins(double lowerHz, double centreHz, double upperHz) {
    const int half = fft_.GetSize() / 2;
    const auto binOf = [&](double hz) { return RoundHalfUp(hz * fft_.GetSize() / sampleRate_); };
    // At 48000 Hz and a size of 4096, the lowest band's edge falls on bin 0 and its centre on bin
    // 3, so it takes bin 0. This overrides DrawShape() and must follow it.
    if (binOf(lowerHz) == 0 && binOf(centreHz) > 0) re_[0] = 1;
    if (binOf(upperHz) >= half && binOf(centreHz) < half - 1) re_[half] = 1;
}

}  // namespace dsp::detail
