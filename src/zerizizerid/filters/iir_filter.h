#pragma once

#include <optional>

#include <kivaccelerate/iir_state.h>
#include <kivcore/export.h>
#include <kivcore/small_block_allocator.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

namespace dsp {

class IIRFilter;

namespace detail {
/// IIRFilter::Process() for the library's processors that run the filter as a stage of their own: their
/// signal, admitted already, is filtered as it is, however loud.
void ProcessAdmitted(IIRFilter& filter, unsigned n, const float* in, float* out);
}  // namespace detail

/// Filters one channel in double precision, with one section of any order or a cascade of second-order ones.
///
/// Coefficients are (2 * order + 2) * sections doubles: b0 .. bN, a0 .. aN, section after section, as the
/// functions of biquad_design.h write them. Null stands for sections that pass their input unchanged.
///
/// An order or a section count of 0, and several sections of an order other than 2, are rejected. Such a
/// filter keeps zero coefficients, its block calls write nothing and ProcessSingle() returns its input as it
/// is. Otherwise every call takes a NaN, an infinity or a sample beyond 2^20 in magnitude as silence.
///
/// No latency. Only construction and copying allocate. One thread at a time.
class ZERIZIZERID_API IIRFilter {
public:
    IIRFilter(unsigned order, const double* coeffs, unsigned sections);

    /// Loads new coefficients and divides each section by its a0, unless that is 0. With `keepState` the
    /// history stays, so that a small change does not click. Coefficients with a NaN or an infinity among
    /// them are refused, and leave those in force.
    ///
    /// Finite coefficients run as they are, unstable ones too: their output grows until it overflows the
    /// range of a float, and the history then starts again from rest at the end of the block, so that none of
    /// it outlives them.
    void SetCoefficients(const double* coeffs, bool keepState);

    /// Forgets the history and keeps the coefficients.
    void Reset();

    /// Announces the longest block. This is optional: the filter needs no work buffers, and takes any length.
    void Allocate(unsigned maxBlock);

    /// Filter one sample. A NaN, an infinity or a sample beyond 2^20 in magnitude counts as 0, exactly: the
    /// result and the history are those of a 0 in its place. A double is tested as it is, so one just beyond
    /// 2^20 is bad even where it would round to 2^20 as a float. A filter whose configuration was rejected
    /// returns `x` as it is, a bad one too. A result beyond the range of a float starts the history again
    /// from rest. Unlike the block calls, these leave the flushing of denormals to the caller.
    float ProcessSingle(float x) { return static_cast<float>(ProcessSingle(static_cast<double>(x))); }
    double ProcessSingle(double x);

    /// Filters `n` samples. `out` may be `in`. A bad sample counts as 0, as in ProcessSingle(). A filter
    /// whose configuration was rejected writes nothing, so that in place a bad sample stays where it was.
    void Process(unsigned n, const float* in, float* out);
    void ProcessInPlace(unsigned n, float* buffer) { Process(n, buffer, buffer); }

    unsigned GetOrder() const { return order_; }
    unsigned GetNumCascades() const { return sections_; }
    const kivcore::utility::SmallBlockAllocator::vector<double>& GetCoefficients() const {
        return coefficients_;
    }

    /// Copies the coefficients if `out` already has their size, and otherwise leaves it alone.
    void GetCoefficients(kivcore::utility::SmallBlockAllocator::vector<double>& out) const;
    void GetCoefficients(double* out) const;

    /// The static responses below, of this filter's coefficients.
    float GetMagnitudeResponse(float w) const;
    float GetGroupDelay(float w) const;

    /// The linear gain at `w` radians per sample.
    static float GetMagnitudeResponse(float w, const double* coeffs, unsigned order, unsigned sections);

    /// The phase lag in radians, so that a low-pass reads positive: the sum of each section's angle in +-pi.
    static float GetPhaseResponse(float w, const double* coeffs, unsigned order, unsigned sections);

    /// The group delay in samples. It is damped so as to stay finite near poles and zeros, and therefore
    /// reads far too low for corners below about a hundredth of the sample rate.
    static float GetGroupDelay(float w, const double* coeffs, unsigned order, unsigned sections);

private:
    friend void detail::ProcessAdmitted(IIRFilter&, unsigned, const float*, float*);

    void StoreCoefficients(const double* coeffs);
    void setIdentityCoeffs();
    void NormaliseCoefficients();

    std::optional<kivaccelerate::IIRState_Double> state_;  ///< Empty if the configuration was rejected.
    unsigned order_;
    unsigned sections_;
    kivcore::utility::SmallBlockAllocator::vector<double> coefficients_;
};

}  // namespace dsp
