#pragma once

#include <kivcore/export.h>
#include <zerizizerid/resample/internal/polyphase_table.h>

#include <vector>

namespace dsp::stretch::zavor {

/// Reads circular buffers at fractional positions through a Kaiser-windowed sinc, without delay.
///
/// Call SetKernel() before any read. SetKernel() and SetRatio() allocate; reads do not, and several threads
/// may read through one object. Positions are in samples, and are rounded to the nearest phase. It keeps no
/// signal of its own: the buffers are the caller's, who answers for bad samples in them, and one reaches only
/// the outputs whose kernel spans it.
class ZERIZIZERID_API Interpolator {
public:
    /// `phases` (at least 1) positions are told apart between two input samples.
    explicit Interpolator(int phases);
    Interpolator(const Interpolator&);
    Interpolator(Interpolator&&) noexcept;
    Interpolator& operator=(const Interpolator&);
    Interpolator& operator=(Interpolator&&) noexcept;
    ~Interpolator();

    /// Builds a kernel that reaches `width` input samples to each side (4 or more for useful quality), with
    /// its cut-off at the input's Nyquist frequency.
    void SetKernel(float width);

    /// Prepares for reading `ratio` input samples per output: above 1 the cut-off drops and the kernel grows
    /// by that factor, up to the phase count. 1 or less restores the kernel of SetKernel().
    void SetRatio(float ratio);

    /// The number of input samples that a read at a whole position spans: 17 for a width of 8.
    int GetKernelLength() const;

    /// outputs[c][outputOffset + i] = the value of inputs[c] at position + i * step, for i below `count`.
    /// Each input is a ring of `length` samples.
    void Interpolate(const float* const* inputs, int channels, int length, double position,
                     float* const* outputs, int outputOffset, int count, double step) const;

    /// outputs[c][outputIndex] = the value of inputs[c] at `position`.
    void InterpolateNSamples(const float* const* inputs, int channels, int length, double position,
                             float* const* outputs, int outputIndex) const;

private:
    int phases_;
    std::vector<float> masterKernel_;
    dsp::detail::PolyphaseTable table_;
};

}  // namespace dsp::stretch::zavor
