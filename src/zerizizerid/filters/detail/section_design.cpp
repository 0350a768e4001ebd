#include <zerizizerid/filters/detail/section_design.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <type_traits>

#include <zerizizerid/filters/internal/design_math.h>
#include <zerizizerid/utils/decibels.h>

// Frequencies and bandwidths in this file are fractions of the sample rate.

namespace dsp::detail {
namespace {

using std::numbers::pi;

constexpr double kMaxShelfFrequency = 0.499;
constexpr double kMaxDoubleHighShelf2Frequency = 0.49999991059303284;
constexpr double kMinFrequency = 0.00001;
constexpr double kMaxPeakFrequency = 0.99999;
constexpr double kMinBandwidth = 0.00001;
constexpr double kMaxBandwidth = 0.49999;

/// Beyond this gain an edge lies 3 dB short of the full gain, and within it half way.
constexpr double kLargeGainDb = 6;
constexpr double kRootTwo = 1.41421356237;

/// A shelf's frequency: the designs are unstable below 0, and fold back from half the rate up.
double WithinBand(double frequency, double substitute = kMaxShelfFrequency) {
    return frequency < 0 ? kMinFrequency : frequency >= 0.5 ? substitute : frequency;
}

/// The factor on a pre-warped edge that puts the edge gain there.
double EdgeFactor(double gainDb) {
    const double edgeDb = gainDb > kLargeGainDb    ? gainDb - 3
                          : gainDb > -kLargeGainDb ? gainDb / 2
                                                   : gainDb + 3;
    const double gain = DbToGain(gainDb);
    const double edgeGain = DbToGain(edgeDb);
    return std::sqrt((edgeGain * edgeGain - 1) / (gain * gain - edgeGain * edgeGain));
}

DirectForm FirstOrderShelf(bool high, double frequency, double gainDb) {
    if (gainDb == 0) return {};
    const double warped = std::tan(pi * frequency);
    const double width = high ? EdgeFactor(gainDb) / warped : EdgeFactor(gainDb) * warped;
    const double gain = DbToGain(gainDb);
    const double side = high ? 1 : -1;
    return {.b0 = (1 + gain * width) / (1 + width),
            .b1 = side * (1 - gain * width) / (1 + width),
            .a1 = side * (1 - width) / (1 + width)};
}

DirectForm Bell(double frequency, double bandwidth, double gainDb) {
    if (gainDb == 0) return {};
    const double width = EdgeFactor(gainDb) * std::tan(pi * bandwidth);
    const double gain = DbToGain(gainDb);
    const double middle = -2 * std::cos(kRadiansPerCycle * frequency) / (1 + width);
    return {(1 + gain * width) / (1 + width), middle, (1 - gain * width) / (1 + width), middle,
            (1 - width) / (1 + width)};
}

/// Where the poles of a second-order shelf lie, relative to its edge.
double ShelfPoleRatio(double gainDb) {
    constexpr double kFlatThreshold = 1.65436e-24;
    const double gain = DbToGain(gainDb);
    const double edgeGain = std::abs(gainDb) < kLargeGainDb ? std::sqrt(gain)
                            : gain > 1                      ? gain / kRootTwo
                                                            : gain * kRootTwo;
    const double headroom = gain * gain - edgeGain * edgeGain;
    return std::abs(headroom) <= kFlatThreshold ? 1 : std::pow((edgeGain * edgeGain - 1) / headroom, 0.25);
}

/// A Butterworth pair at `ratio` times a quarter of the rate, moved in frequency by the all-pass `warp`.
std::array<double, 3> WarpedButterworth(double ratio, double warp) {
    const double sum = 1 + ratio * ratio;
    const double difference = 1 - ratio * ratio;
    const double damping = kRootTwo * ratio;
    return {warp * warp * (sum - damping) + (sum + damping) - 2 * warp * difference,
            -2 * difference * (1 + warp * warp) + 4 * warp * sum,
            warp * warp * (sum + damping) + (sum - damping) - 2 * warp * difference};
}

template <typename T>
DirectForm ButterworthShelf(bool high, double frequency, double gainDb) {
    const double warp = std::tan(pi * (high ? 0.25 - frequency : frequency - 0.25));
    const double poleRatio = ShelfPoleRatio(gainDb);
    const auto zeros = WarpedButterworth(std::sqrt(DbToGain(gainDb)) * poleRatio, warp);
    const auto poles = WarpedButterworth(poleRatio, warp);
    const auto normalised = [&](double value) {
        return std::is_same_v<T, float> ? static_cast<float>(value) * (1 / poles[0]) : value / poles[0];
    };
    const double side = high ? -1 : 1;
    return {normalised(zeros[0]), side * normalised(zeros[1]), normalised(zeros[2]),
            side * normalised(poles[1]), normalised(poles[2])};
}

/// Whether a finite design has a pole on or outside the unit circle once its coefficients are held in `T`.
template <typename T>
bool HasPoleOutside(const DirectForm& design) {
    const double a1 = static_cast<T>(design.a1);
    const double a2 = static_cast<T>(design.a2);
    return std::isfinite(a1) && std::isfinite(a2) && !(std::abs(a2) < 1 && std::abs(a1) < 1 + a2);
}

template <typename T>
DirectForm SecondOrderShelf(bool high, double frequency, double gainDb) {
    const DirectForm design = ButterworthShelf<T>(high, frequency, gainDb);
    // Towards half the rate both poles close in on z = -1, and the margin that keeps them inside the circle,
    // 1 - |a1| + a2, shrinks as the square of the distance from half the rate. Within a few parts in 10^4 of
    // the rate single precision loses it, and a pole can fall outside; such a shelf is designed as for a
    // frequency from half the rate up. Further below half the rate that would move the shelf too far, so a
    // deep cut there stays as designed, like one near 0 Hz, and so does a shelf that the step back would not
    // make stable. Double precision keeps its own design.
    const bool unstableNearHalfTheRate =
        std::is_same_v<T, float> && frequency >= kMaxShelfFrequency && HasPoleOutside<T>(design);
    if (!unstableNearHalfTheRate) return design;
    const DirectForm substitute = ButterworthShelf<T>(high, kMaxShelfFrequency, gainDb);
    return HasPoleOutside<T>(substitute) ? design : substitute;
}

template <typename T>
DirectForm DesignShape(const SectionRequest& request) {
    const double frequency = request.frequency / request.sampleRate;
    const double gainDb = request.gainDb;
    switch (request.shape) {
        case SectionShape::kHighShelf: return FirstOrderShelf(true, WithinBand(frequency), gainDb);
        case SectionShape::kLowShelf: return FirstOrderShelf(false, WithinBand(frequency), gainDb);
        case SectionShape::kHighShelf2: {
            constexpr double kLimit =
                std::is_same_v<T, double> ? kMaxDoubleHighShelf2Frequency : kMaxShelfFrequency;
            return SecondOrderShelf<T>(true, WithinBand(frequency, kLimit), gainDb);
        }
        case SectionShape::kLowShelf2: return SecondOrderShelf<T>(false, WithinBand(frequency), gainDb);
        case SectionShape::kPeaking: {
            const double bandwidth = static_cast<double>(request.bandwidthHz) / request.sampleRate;
            return Bell(std::clamp(frequency, kMinFrequency, kMaxPeakFrequency),
                        std::clamp(bandwidth, kMinBandwidth, kMaxBandwidth), gainDb);
        }
        case SectionShape::kNotch: {
            // A negative width puts the poles outside the unit circle.
            const double bandwidth = static_cast<double>(request.bandwidthHz / request.sampleRate);
            return Bell(frequency, bandwidth < 0 ? kMinBandwidth : std::min(bandwidth, kMaxBandwidth),
                        gainDb);
        }
    }
    return {};
}

}  // namespace

template <typename T>
void DesignSection(const SectionRequest& request, SectionCoefficients<T>& target) {
    const DirectForm design = DesignShape<T>(request);
    for (const double value : {design.b0, design.b1, design.b2, design.a1, design.a2}) {
        if (!std::isfinite(static_cast<T>(value))) return;
    }
    target.b0 = static_cast<T>(design.b0);
    target.b1 = static_cast<T>(design.b1);
    target.b2 = static_cast<T>(design.b2);
    target.a1 = static_cast<T>(design.a1);
    target.a2 = static_cast<T>(design.a2);
}

template void DesignSection(const SectionRequest&, SectionCoefficients<float>&);
template void DesignSection(const SectionRequest&, SectionCoefficients<double>&);

double Magnitude(const DirectForm& section, double frequency) {
    constexpr double kVanishingPower = 1e-20f;
    const double angle = kRadiansPerCycle * frequency;
    const auto power = [angle](double c0, double c1, double c2) {
        return c0 * c0 + c1 * c1 + c2 * c2 + 2 * c1 * (c0 + c2) * std::cos(angle) +
               2 * c0 * c2 * std::cos(2 * angle);
    };
    const auto powerSlope = [angle](double c0, double c1, double c2) {
        return -2 * c1 * (c0 + c2) * std::sin(angle) - 4 * c0 * c2 * std::sin(2 * angle);
    };
    const auto [b0, b1, b2, a1, a2] = section;
    const double denominator = power(1, a1, a2);
    // At a pole on the unit circle, l'Hopital's rule gives the limit.
    const double ratio = std::abs(denominator) < kVanishingPower
                             ? powerSlope(b0, b1, b2) / powerSlope(1, a1, a2)
                             : power(b0, b1, b2) / denominator;
    return std::sqrt(std::abs(ratio));
}

}  // namespace dsp::detail
