#pragma once

#include <span>

namespace dsp::detail {

/// The band types of the cascade and of the scientific filter.
enum class BandType : int { kLowpass = 1, kHighpass = 2, kBandpass = 3, kBandstop = 4 };

constexpr bool IsValid(BandType type) {
    return type >= BandType::kLowpass && type <= BandType::kBandstop;
}

/// Whether the type has two edges, and so doubles the degree of its prototype.
constexpr bool HasTwoEdges(BandType type) {
    return type == BandType::kBandpass || type == BandType::kBandstop;
}

/// Where a low-pass prototype is to go. The edges are fractions of the sample rate, in (0, 0.5].
struct Band {
    BandType type;
    double lowEdge;   ///< The only edge of a low-pass or high-pass.
    double highEdge;  ///< Above `lowEdge`; read only for the types with two edges.
};

/// The numbers are the status codes of the scientific filter.
enum class TransformStatus : int {
    kOk = 0,
    kNoCoefficients = 1,
    kZeroLeadingDenominator = 2,
    kDegreeTooHigh = 3,
    kBadBandType = 4,
    kBadEdge = 5,
};

/// Moves an analog low-pass section with its edge at 1 rad/s to `band`, and maps it to z by the bilinear
/// transform with pre-warped edges. Allocates nothing.
///
/// `numerator` and `denominator` hold n + 1 values each in ascending powers of s, padded with zeros, where n
/// is the highest degree that the result may have; they are left holding the moved analog section. `work` is
/// room for (n + 1) x (n + 1) values.
///
/// `outNumerator` receives b0 .. bn and `outDenominator` a1 .. an, normalised to a0 = 1 and padded with
/// zeros. With kZeroLeadingDenominator they hold the unnormalised, unpadded values; any other failure leaves
/// them as they were.
TransformStatus TransformSection(std::span<double> numerator, std::span<double> denominator, const Band& band,
                                 double* outNumerator, double* outDenominator, double* work);

}  // namespace dsp::detail
