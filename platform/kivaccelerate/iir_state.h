#pragma once

#include <kivcore/export.h>

#include <cstddef>
#include <span>
#include <vector>

namespace kivaccelerate {

/// A cascade of IIR sections of one order on one stream, in transposed direct form II and double precision.
///
/// The taps of a section are b0 .. bN, a0 .. aN, and the sections follow each other. Each section is divided
/// by its a0, unless that is 0, which counts as 1.
///
/// The history carries across calls, and any split into blocks or single samples gives the same bits. The
/// caller holds the DenormalGuard. Only construction and copying allocate. One thread at a time.
class ZERIZIZERID_API IIRState_Double {
public:
    /// No sections: passes its input through.
    IIRState_Double() = default;

    /// Makes taps.size() / (2 * order + 2) sections and starts from silence. The order is at least 1.
    IIRState_Double(std::size_t order, std::span<const double> taps);

    /// Replaces the taps by as many others and keeps the history.
    void SetTaps(std::span<const double> taps);

    /// Forgets the history and keeps the taps.
    void Clear();

    /// Whether every value of the history lies within +-`limit`, which a NaN does not: an unstable section's
    /// history grows until it overflows.
    bool HistoryIsWithin(double limit) const;

    /// Filters any number of samples. `out` may be `in`. Floats are rounded once, after the last section.
    void Process(std::size_t count, const double* in, double* out);
    void Process(std::size_t count, const float* in, float* out);
    double Process(double sample);

    static constexpr std::size_t kMaxSeries = 8;

    /// Runs up to kMaxSeries different states, of one second-order section each, as if they were one cascade.
    /// That is faster than one after the other, where each would wait on its own feedback.
    static void ProcessInSeries(std::span<IIRState_Double* const> biquads, std::size_t count, const float* in,
                                float* out);

private:
    std::size_t order_ = 1;
    std::size_t sections_ = 0;
    std::vector<double> taps_;
    std::vector<double> delays_;  ///< `order_` values a section.
};

}  // namespace kivaccelerate
