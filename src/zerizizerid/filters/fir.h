#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/fft.h>
#include <kivcore/checked_value.h>
#include <kivcore/export.h>
#include <kivcore/small_block_allocator.h>
#include <zerizizerid/filters/node_fr.h>

#include <span>
#include <vector>

namespace dsp {

/// Designs and analyses FIR filters on the bins of a transform. It filters nothing itself.
///
/// A response has fftSize / 2 + 1 values, evenly spaced from 0 Hz to the Nyquist frequency; magnitudes are
/// linear and phases in radians. The sizes given to the constructor are "registered": their transforms and
/// scratch are prepared there, so that DesignFIR(), the minimum-phase operations and the analyses (but for
/// the phase and delay of GetFreqResp()) allocate nothing at those sizes.
///
/// One thread at a time per object. The const and static operations may run on any number.
class ZERIZIZERID_API FIR {
public:
    /// `fftSizes` serve design and analysis, `dhtSizes` the conversion to minimum phase. Either list may be
    /// empty. Only powers of two are registered.
    FIR(const kivcore::utility::SmallBlockAllocator::vector<unsigned>& fftSizes,
        const kivcore::utility::SmallBlockAllocator::vector<unsigned>& dhtSizes);
    FIR(const FIR&) = delete;
    FIR& operator=(const FIR&) = delete;
    ~FIR();

    /// Turns a response into `numTaps` taps centred on index numTaps / 2, under a Kaiser window of parameter
    /// `beta`. Null `phases` give linear phase. Any `fftSize` works, registered or not, power of two or not.
    ///
    /// A `numTaps` of 0 writes fftSize values: the largest odd number of taps that fits, and then a 0 if
    /// fftSize is even. Taps further than fftSize / 2 from the centre are 0. `taps` may be `magnitudes`.
    void DesignFIR(const float* magnitudes, unsigned fftSize, float beta, float* taps, const float* phases,
                   unsigned numTaps);

    /// Measures the first `fftSize` taps. The phase, and the phase delay in samples, are those that remain
    /// once the filter's bulk delay is taken out (from an `fftSize` of 16 up), so a pure delay reads as 0.
    ///
    /// Any output may be null, and `magnitude` may be `taps`. An unregistered size writes nothing.
    void GetFreqResp(const float* taps, unsigned numTaps, unsigned fftSize, float* magnitude, float* phase,
                     bool keepUnwrapped, float* delay);

    /// The phase with the bulk delay left in. An unregistered size writes nothing.
    void GetPhaseResponse(const float* taps, unsigned numTaps, unsigned fftSize, float* phase, bool unwrap);

    /// The group delay in samples, which tends to `fallback` where the gain falls below -60 dB. An
    /// unregistered size writes nothing.
    void GetGroupDelay(const float* taps, unsigned numTaps, unsigned fftSize, float* delay, float fallback);

    /// The magnitude of `count` analog second-order sections of six coefficients each, written to `out` or
    /// multiplied into it. Any `fftSize` works.
    void BuildAnalogFreqResp(const double* sections, unsigned count, float* out, unsigned fftSize,
                             float sampleRate, bool multiply) const;

    /// The same for digital sections, which make no use of `sampleRate`.
    void BuildDigitalIIRFreqResp(const double* sections, unsigned count, float* out, unsigned fftSize,
                                 float sampleRate, bool multiply) const;

    /// The sum in decibels of the nodes' shapes, as it is (`dB`) or as magnitudes. A band narrower than 20
    /// bins is widened; a node whose frequency or width is not positive and finite is skipped. Any `fftSize`
    /// works.
    void BuildFreqResp(const NodeFR* nodes, unsigned count, float* out, unsigned fftSize, float sampleRate,
                       bool dB) const;

    /// Replaces `n` taps by the minimum-phase filter of the same magnitude. The larger `dhtSize` is against
    /// `n`, the closer the magnitude is kept. Does nothing if it is unregistered or below `n`.
    void ConvertToMinPhase(double* taps, unsigned n, unsigned dhtSize);
    void ConvertToMinPhase(float* taps, unsigned n, unsigned dhtSize);

    /// DesignFIR() of fftSize values, then ConvertToMinPhase(). An unregistered `dhtSize` writes nothing.
    void DesignFIRMinPhase(const float* magnitudes, unsigned fftSize, float beta, float* taps,
                           unsigned dhtSize);

    /// Designs fftSize - 1 taps, centred on fftSize / 2 - 1 and followed by a 0, in which each node's gain is
    /// shared between minimum, linear and maximum phase as its `phaseMix` says. The window applies to each
    /// part and again to the whole.
    ///
    /// All parts are linear-phase unless 4 * fftSize is a registered DHT size. Writes nothing unless fftSize
    /// is a power of two from 2 up.
    void DesignFIRMixedPhase(const NodeFR* nodes, unsigned count, unsigned fftSize, float sampleRate,
                             float beta, float* taps);

    /// The same from the magnitudes of the three parts, whose product is the filter's.
    void DesignFIRMixedPhase(const float* minMagnitudes, const float* linMagnitudes,
                             const float* maxMagnitudes, unsigned fftSize, float beta, float* taps);

    /// One call on a temporary object that registers the sizes given. RunBuildFreqResp() gives magnitudes.
    static void RunDesignFIR(const float* magnitudes, unsigned fftSize, float beta, float* taps,
                             const float* phases, unsigned numTaps);
    static void RunGetFreqResp(const float* taps, unsigned numTaps, unsigned fftSize, float* magnitude,
                               float* phase, bool keepUnwrapped);
    static void RunBuildFreqResp(const NodeFR* nodes, unsigned count, float* out, unsigned fftSize,
                                 float sampleRate);
    static void RunDesignFIRMinPhase(const float* magnitudes, unsigned fftSize, float beta, float* taps,
                                     unsigned dhtSize);

private:
    using RealTransform = kivaccelerate::transform::RealFFT<float>;
    using ComplexTransform = kivaccelerate::transform::ComplexFFT<double>;

    kivcore::checked_value<unsigned> getFFTStateIndex(unsigned size) const;
    kivcore::checked_value<unsigned> getDHTStateIndex(unsigned size) const;

    /// Leaves the padded taps in time_ and their bins in spectrum_. Null if the size is unregistered.
    RealTransform* TransformTaps(const float* taps, unsigned numTaps, unsigned fftSize);

    template <class Sample>
    void ConvertTaps(std::span<Sample> taps, unsigned dhtSize);

    std::vector<RealTransform> fftStates_;
    std::vector<ComplexTransform> dhtStates_;

    // Scratch, as long as the largest registered transform needs.
    kivaccelerate::AlignedVector<float> time_, spectrum_, rampSpectrum_;
    kivaccelerate::AlignedVector<double> real_, imaginary_, magnitude_, phase_;
};

}  // namespace dsp
