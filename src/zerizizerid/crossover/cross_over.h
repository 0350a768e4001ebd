#pragma once

#include <kivcore/export.h>
#include <kivcore/ref_counted.h>
#include <kivcore/small_block_allocator.h>
#include <kivcore/value_range.h>
#include <zerizizerid/convolution/partition_convolution_no_lock.h>
#include <zerizizerid/crossover/detail/band_buffers.h>
#include <zerizizerid/crossover/detail/denormal_offset.h>
#include <zerizizerid/crossover/detail/set_crossfade.h>
#include <zerizizerid/filters/fir.h>
#include <zerizizerid/framework/data_tail.h>

#include <boost/core/noncopyable.hpp>

#include <array>
#include <cstdint>
#include <memory>

namespace dsp::crossover {

/// With any other value Process() writes nothing and the reported delay stays as it was.
enum CrossOverType : std::uint32_t {
    /// Fourth-order Linkwitz-Riley bands with no delay. More than two add up to a nearly flat magnitude.
    kCrossOverTypeIIR = 0,

    /// Linear-phase bands of 1024 taps that add up to the input, 511 frames late.
    kCrossOverTypeFIR = 1,

    /// A chain of CrossOver2Band splits whose bands add up to the input, at least 8 ms late.
    kCrossOverTypeTwoBandCascade = 2,
};

/// Splits each channel into up to four bands at up to three cutoffs; cutoff i, in Hz, lies above band i.
///
/// Call Process() for each block and read the bands from GetCrossOverOutputs(). Any setter may come between
/// blocks. The two recursive types crossfade to new cutoffs over 1.5 ms, but switch at once after Reset(), a
/// new format or type, or a change in the number of valid bands (save a fall in the cascade's).
///
/// The setters design and install the filters themselves. A host may instead design with the Compute
/// functions, draw the result with the UI functions and install it with the DSP functions.
///
/// Band counts are clamped to 1 to 4. A call with an index out of range or a vector of the wrong size is
/// ignored, and a getter then gives 0 or null. Process() and Reset() allocate nothing; setters may. One
/// thread at a time, for the design and display functions too.
class ZERIZIZERID_API CrossOver : public kivcore::utility::RefCountedObject, private boost::noncopyable {
public:
    template <class T>
    using Vector = kivcore::utility::SmallBlockAllocator::vector<T>;

    struct FilterSet;

    /// `cutoffs` points to three values, whatever `numBands` is. `fir` is borrowed and may be null; with the
    /// transform sizes 1024 and 4096 it spares the FIR design and display from preparing their own. A maximum
    /// block size of 0 counts as 1, here and in SetMaxProcessingBlockSize(), and one beyond 2^20 frames, or
    /// beyond 2^26 samples over all channels, as the longest that fits, since the bands hold one block. It
    /// runs 1 Hz to 768 kHz and 1 to 1024 channels. Of a rate or channel count beyond those the constructor
    /// takes 44.1 kHz or no channels in its place, and the setters refuse it and keep their own, but take a
    /// channel count of 0 or less as none; SetChannelCount() also refuses a count that the maximum in force
    /// does not fit.
    CrossOver(int maxBlockSize, float sampleRate, int numChannels, FIR* fir, unsigned numBands,
              CrossOverType type, const float* cutoffs);
    ~CrossOver() override;

    /// A new value rebuilds everything: the history is lost and the output buffers move.
    void SetSampleRate(float sampleRate);
    void SetChannelCount(int numChannels);
    void SetMaxProcessingBlockSize(int maxBlockSize);

    void SetNumBands(unsigned numBands);
    void SetCrossoverType(unsigned type);

    /// Stores `hz` as it is; TrimCutoffFreq() keeps it in range and in order.
    void SetCutoff(unsigned index, float hz);

    /// Sets up to three cutoffs, and one band more than that. Does nothing if nothing changes.
    void SetCutoffs(const float* values, unsigned long long count);

    float GetCutoff(unsigned long long index) const;

    /// `out` must hold exactly three values.
    void GetCutoffs(Vector<float>& out) const;

    /// Kept for the host, and without effect.
    void SetBufferSize(unsigned index) { bufferSizeIndex_ = index; }
    void SetTrimToCutoffBounds(bool trim) { trimToCutoffBounds_ = trim; }
    bool GetTrimToCutoffBounds() { return trimToCutoffBounds_; }

    /// Leaves the first and the last band silent, in the IIR type alone. Off by default.
    void SetSkipLowHighBands(bool skip) { skipLowHighBands_ = skip; }
    bool GetSkipLowHighBands() const { return skipLowHighBands_; }

    /// The bands that are split off, as last computed or set. Those above them are silent.
    unsigned GetNumValidBands() { return numValidBands_; }

    /// In frames; 0 with one band. SetProcessingParams() and the DSP functions do not recompute it.
    unsigned GetSystemDelay() const { return numBands_ < 2 ? 0 : systemDelay_; }

    /// Stores the parameters and designs nothing. `firSteepness` runs from 1 to 40 (brick walls) and is 5 by
    /// default.
    void SetProcessingParams(unsigned numBands, unsigned numValidBands, const Vector<float>& cutoffs,
                             unsigned type, float firSteepness);

    /// Install one band of 12 coefficients (or 24, for bands 1 and 2), or one split of 12. A band plays at
    /// its compensated gain.
    ///
    /// The first call after a block switches to the other filter set, which inherits nothing: install every
    /// band or split before the next block.
    void SetIIRCoefficientsDSP(const Vector<double>& coefficients, float bandGain, float compensatedBandGain,
                               unsigned band, bool clearState);
    void Set2BandIIRCoefficientsDSP(const Vector<double>& coefficients, unsigned compensationDelay,
                                    unsigned outputLatency, unsigned inputLatency, unsigned split);

    /// Installs the taps of all four bands, as many as the first has, with no crossfade.
    void SetFIRTapsDSP(const Vector<Vector<float>>& taps, bool keepState);

    /// Splits at most `maxBlockSize` frames. The recursive types add a square wave of 1e-10 (2e-10 on odd
    /// channels) to `input` itself. A NaN, an infinity or a sample beyond 2^20 in magnitude counts as
    /// silence, and is written over with 0 in `input`.
    void Process(unsigned numFrames, float* const* input);

    /// The last block's bands, by band and then by channel. The pointers hold until the format changes.
    float* const* const* GetCrossOverOutputs() { return outputs_.Bands(); }
    float* const* GetCrossOverOutput(unsigned band);
    float* GetCrossOverOutput(unsigned band, unsigned channel);

    /// Clears the history and ends any crossfade.
    void Reset();

    /// One more than the cutoffs in use below half the rate; 1 unless they are positive and ascending.
    unsigned ComputeNumValidBands();

    /// Designs the valid bands of the IIR type into vectors of four entries, and leaves the others alone.
    ///
    /// A band is two sections of b0, b1, b2, a0, a1, a2; a middle band is its low-pass and then its
    /// high-pass. The sections leave out the gain, and the compensated gain also lifts a narrow middle band.
    void ComputeIIRCoefficients(Vector<Vector<double>>& coefficients, Vector<float>& bandGains,
                                Vector<float>& compensatedBandGains);

    /// Designs the cascade for `numBands` valid bands into vectors of three entries, one for each split.
    void Compute2BandIIRCoefficients(unsigned numBands, Vector<Vector<double>>& coefficients,
                                     Vector<unsigned>& compensationDelays, Vector<unsigned>& outputLatencies,
                                     Vector<unsigned>& inputLatencies);

    /// Designs the 1024 taps of a band, or a unit impulse where there is nothing to split. Always true.
    bool ComputeFIRTaps(Vector<float>& taps, unsigned band);

    /// The nearest that cutoff `index` may come to `hz`: `minOctaves` from its neighbours, of which the upper
    /// has the last word, and always within 20 to 20000 Hz.
    static float TrimCutoffFreq(const Vector<float>& cutoffs, unsigned index, float hz, float minOctaves);

    /// Lists in ascending order the cutoffs that must return to their defaults (120, 2000 and 10000 Hz) along
    /// with cutoff `index`, so that all stay `minOctaves` apart.
    static void GetResetCutoffs(const Vector<float>& cutoffs, unsigned index, Vector<unsigned>& resetIndices,
                                float minOctaves);

    /// The frequencies in Hz at which the UI functions draw; only the first 1024 count.
    void SetFreqsGrid(const Vector<float>& freqs);

    /// Copies the curve last drawn for a band, in dB with -400 for silence. `out` must already be as long as
    /// the grid. `range` and `count` have no effect.
    void GetBandFreqResponse(unsigned band, Vector<float>& out, kivcore::value_range<float> range, int count);

    /// Draw one IIR band, all the bands of a cascade, or one FIR band.
    void SetIIRCoefficientsUI(const Vector<double>& coefficients, float gain, unsigned band);
    void Set2BandIIRCoefficientsUI(unsigned numBands, const Vector<Vector<double>>& coefficients,
                                   const Vector<unsigned>& compensationDelays);
    void SetFIRTapsUI(const Vector<float>& taps, unsigned band);

private:
    static constexpr unsigned kFirLengthLog2 = 10;
    static constexpr unsigned kFirLength = 1u << kFirLengthLog2;
    static constexpr std::size_t kMaxGridPoints = 1024;

    /// The last design of each type.
    struct Design {
        Vector<Vector<double>> iirCoefficients = Vector<Vector<double>>(detail::kMaxBands);
        Vector<float> bandGains = Vector<float>(detail::kMaxBands);
        Vector<float> compensatedBandGains = Vector<float>(detail::kMaxBands);
        Vector<Vector<double>> twoBandCoefficients = Vector<Vector<double>>(detail::kMaxCutoffs);
        Vector<unsigned> compensationDelays = Vector<unsigned>(detail::kMaxCutoffs);
        Vector<unsigned> outputLatencies = Vector<unsigned>(detail::kMaxCutoffs);
        Vector<unsigned> inputLatencies = Vector<unsigned>(detail::kMaxCutoffs);
        Vector<Vector<float>> firTaps = Vector<Vector<float>>(detail::kMaxBands);
    };

    static unsigned ClampedBandCount(unsigned numBands);
    static bool IsBandLayout(const Vector<double>& coefficients, unsigned band);

    void UpdateAudioConfig();
    void updateNumCrossfadeSamples();
    void Redesign(bool keepFirState);
    void StoreType(unsigned type);
    void StoreNumValidBands(unsigned numValidBands);
    void calculateIIRCoefficients();
    void calculateFIRCoefficients(bool keepState);
    void recomputeSystemDelay();
    FilterSet& CurrentSet() { return *filterSets_[crossfade_.CurrentSet()]; }

    void ProcessFIR(unsigned numFrames, const float* const* input, float* const* const* bands);
    void ProcessIIR(unsigned numFrames, float* const* input, float* const* const* bands, FilterSet& set);
    void AddInputOffset(unsigned numFrames, float* const* input);
    void RunBandFilters(unsigned numFrames, const float* const* input, float* const* const* bands,
                        FilterSet& set);
    void RunCascade(unsigned numFrames, const float* const* input, float* const* const* bands,
                    FilterSet& set);
    void FadeFromOldSet(unsigned numFrames, float* const* input);
    void CopyBand(unsigned numFrames, const float* const* input, float* const* band) const;
    void SilenceBand(unsigned numFrames, float* const* band) const;

    bool isCutoffsValid() const;
    double CyclesPerSample(float hz) const;
    float RadiansPerSample(float hz) const;

    int maxBlockSize_;
    float sampleRate_;
    int numChannels_;

    CrossOverType crossoverType_;
    unsigned numBands_;
    unsigned numValidBands_ = 1;
    std::array<float, detail::kMaxCutoffs> cutoffs_;
    float firSteepness_ = 5;
    bool skipLowHighBands_ = false;
    bool trimToCutoffBounds_ = false;
    unsigned bufferSizeIndex_ = 3;

    FIR* fir_;
    Design design_;
    unsigned systemDelay_ = 0;

    std::array<std::unique_ptr<FilterSet>, 2> filterSets_;
    detail::SetCrossfade crossfade_;
    bool resetPending_ = true;  ///< The old set is unfit to be heard, so the next block does not fade.
    detail::DenormalOffset inputOffset_;
    detail::DenormalOffset bandOffset_;
    std::unique_ptr<convolution::PartitionConvolutionNoLock> convolver_;

    detail::BandBuffers outputs_;
    detail::BandBuffers oldSetOutputs_;
    DataTail cascadeScratch_;

    Vector<float> freqsGrid_ = Vector<float>(kMaxGridPoints);
    std::array<std::array<float, kMaxGridPoints>, detail::kMaxBands> bandResponses_{};
};

}  // namespace dsp::crossover
