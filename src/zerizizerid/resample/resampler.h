#pragma once

#include <kivcore/checked_value.h>
#include <kivcore/export.h>
#include <kivcore/small_block_allocator.h>
#include <zerizizerid/resample/internal/polyphase_table.h>

namespace dsp::utility {

/// Reads a periodic signal at fractional positions through a Kaiser-windowed sinc, without delay.
///
/// Call SetOptimalKernel(), which allocates, before anything else. Reads do not allocate, and several threads
/// may read through one object. Positions are in samples, and are rounded to the nearest phase. It keeps no
/// signal of its own: the buffers are the caller's, who answers for bad samples in them, and one reaches only
/// the outputs whose kernel spans it.
class ZERIZIZERID_API Resampler {
public:
    /// `numPhases` (at least 1) positions are told apart between two input samples.
    explicit Resampler(int numPhases);
    Resampler(const Resampler&);
    Resampler(Resampler&&) noexcept;
    Resampler& operator=(const Resampler&);
    Resampler& operator=(Resampler&&) noexcept;
    ~Resampler();

    /// Builds a kernel of `halfWidth` zero crossings on each side, with its cut-off at the lower of the two
    /// Nyquist frequencies. Does nothing unless all three values are positive.
    void SetOptimalKernel(float halfWidth, float sourceRate, float targetRate);

    /// How many input samples a read may reach on each side of its position.
    unsigned GetLookAround() const;

    /// The value at `pos` of the signal of which x[0 .. count) is one period.
    float InterpolateSingle(const float* x, unsigned count, double pos) const;

    /// out[c][outOffset + i] = the value of in[c] at pos + i * step, for i below `outCount`. With
    /// `copyAtUnitStep`, a step of exactly 1 copies from the nearest whole position instead.
    void InterpolateNSamples(const float* const* in, unsigned numChannels, unsigned inLength, double pos,
                             float* const* out, unsigned outOffset, unsigned outCount, double step,
                             bool copyAtUnitStep) const;

private:
    int numPhases_;
    dsp::detail::PolyphaseTable table_;
};

/// Converts a whole buffer to another rate, without delay, and sizes `out` to the nearest whole number of
/// samples. The buffer counts as one period of a periodic signal, so each end draws on the other.
///
/// `quality` runs from 0 (4 zero crossings on each side) to 1 (28), and is 0.5 when unset. Equal rates copy,
/// and a rate of 0 gives no output. Every call designs its kernel anew.
ZERIZIZERID_API void Resample(unsigned sourceRate, unsigned targetRate, unsigned numSamples, const float* in,
                              kivcore::utility::SmallBlockAllocator::vector<float>& out,
                              const kivcore::checked_value<float>& quality);

/// The same for `numChannels` channels, with one output array each.
ZERIZIZERID_API void Resample(
    unsigned sourceRate, unsigned targetRate, unsigned numSamples, unsigned numChannels,
    const float* const* in,
    kivcore::utility::SmallBlockAllocator::vector<kivcore::utility::SmallBlockAllocator::vector<float>>& out,
    const kivcore::checked_value<float>& quality);

}  // namespace dsp::utility
