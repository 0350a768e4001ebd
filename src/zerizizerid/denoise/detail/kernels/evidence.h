#pragma once

#include <cstddef>

/// \file
/// Evidence gathered over a row of bands, each of which shares its own with its two neighbours. Every
/// element depends only on its band and theirs, so the row goes a vector at a time, and each element gets
/// the bits that taking the bands one after another in order gives. See <kivaccelerate/utility.h> for the
/// rules common to all vector operations.

namespace dsp::denoise::detail {

struct EvidenceRule {
    double ownShare;          ///< Of a positive rate, to the band's own evidence.
    double neighbourShare;    ///< Of a positive rate, to each neighbour's evidence.
    double ownCount;          ///< Where the rate is not positive, to the band's own contrary evidence.
    double neighbourCount;    ///< Where the rate is not positive, to each neighbour's contrary evidence.
    double due;               ///< Evidence above it comes due.
    double afterDue;          ///< The evidence that a band keeps when it comes due.
    double contraryDecay;     ///< Taken from contrary evidence above 1 where the rate is positive.
    double contraryAfterDue;  ///< The part of contrary evidence that a band keeps when it comes due.
    double contraryLimit;     ///< Contrary evidence that reaches it halves both.
};

/// rates[i] = limit > values[i] ? limit / (steepness * r * sqrt(r) + base) : 0, where r = values[i] / limit:
/// a rate that grows as a value falls below the limit.
void RatesBelowLimit(std::size_t count, const float* values, double limit, double steepness, double base,
                     double* rates);

/// Takes bands 0 to `count` - 1 in order. Band b's evidence and contrary evidence sit at element b + 1 of
/// `evidence` and `contrary`, which hold `count` + 2 elements; elements b and b + 2 are its neighbours'.
///
/// For band b with rate r = rates[b], once band b - 1 has added its share to element b + 1, and element b + 1
/// has then been set to 0 in both if `restart` (band b + 1 adds its share after):
/// - if r > 0: e = evidence + ownShare * r; the band is due if e > due; evidence becomes afterDue if due,
///   else e; contrary becomes (contrary - (contrary > 1 ? contraryDecay : 0)) * (due ? contraryAfterDue : 1);
///   elements b and b + 2 of `evidence` gain neighbourShare * r.
/// - else: contrary += ownCount; if !(contrary < contraryLimit), both are halved and settleTimes[b] becomes
///   `time`; elements b and b + 2 of `contrary` gain neighbourCount.
///
/// Writes the due bands to `due` in order and returns how many there are; `due` holds `count` elements.
/// Here no array may overlap another.
std::size_t ShareEvidence(std::size_t count, const double* rates, const EvidenceRule& rule, bool restart,
                          double time, double* evidence, double* contrary, double* settleTimes,
                          std::size_t* due);

}  // namespace dsp::denoise::detail
