#pragma once

#include <zerizizerid/fft/internal/oversampled_filterbank.h>
#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/stretch/dezido/detail/transient/band_interpolator.h>
#include <zerizizerid/stretch/dezido/detail/transient/bark_bands.h>

#include <array>
#include <vector>

namespace dsp::utility {

/// Measures, hop by hop, how suddenly the energy of each critical band rises or falls.
///
/// The three frames after a centre frame are compared with the three before it, and a fall counts 0.7
/// of a rise. There are two measures:
///   - Ratio mode scores every bin of every channel from 0 (no change) to 1 (eight times the energy or
///     more) and averages over the band. It does not depend on the level.
///   - Band-energy mode takes the difference between the eighth roots of the band's energy, in the first
///     channel only. It grows with the level and has no upper limit.
/// Values rise at once and fall with the release time. Silence and empty bands score 0. The past starts
/// out silent, so a signal that is there from the first sample scores as an onset.
///
/// The values of a hop describe the frame that ended three hops before it.
///
///     detector.Init(channels, 44100.0f, maxBlock, 0.003f, 0.001f, 4, 1);
///     detector.SetBarkGrouping(2);  // Optional: 13 bands in place of 25.
///     detector.SetFFTSize(8192);
///     detector.Process(in, detector.GetHopSize(), 0, nullptr, bands);
///     detector.MapBandsToBins(bands, bins, 1);
///
/// Only the first three of these allocate. One thread at a time.
class Transience {
public:
    virtual ~Transience() = default;

    /// Sets up and resets the detector. The grouping stays, and so do the tables of SetFFTSize().
    ///
    /// A frame is the smallest power of two, at least 8, that covers 70 % of `frameTime`; a hop is a
    /// frame divided by `hopDivisor`, which is clamped to 1 .. frame. Times are in seconds, and
    /// `sampleRate` is above 0. `ratioMode` 0 selects band-energy mode. Process() takes blocks of any
    /// size, whatever `maxBlockSize` says.
    void Init(unsigned numChannels, float sampleRate, int maxBlockSize, float frameTime, float releaseTime,
              unsigned hopDivisor, unsigned ratioMode);

    /// The same with a frame of exactly `fftSize` samples, at least 1. One that is not a power of two is
    /// padded with zeros to the next for its transform.
    void Init(unsigned numChannels, float sampleRate, int maxBlockSize, unsigned fftSize, float releaseTime,
              unsigned hopDivisor, unsigned ratioMode);

    /// Merges `grouping` critical bands into one: 1 (the default) to 24, clamped. Call it after Init(),
    /// and SetFFTSize() after it.
    void SetBarkGrouping(unsigned grouping);

    /// Prepares MapBandsToBins() for the caller's own FFT of `size` points, and sets the band values to 0.
    /// Call it again whenever the sample rate or the grouping has changed.
    void SetFFTSize(unsigned size);

    /// Forgets all input.
    void Reset();

    /// Analyses the whole hops among `sampleCount` samples from input[channel] + `inputOffset` on. What
    /// is left over is dropped, not kept for the next call.
    ///
    /// Hop h writes GetNumBands() values to bandOut[h], so the rows are hops and not channels, and the
    /// overall value to overallOut[h]. Either output may be null. The overall value is the root of the
    /// sum over bands 10 and up divided by the number of all bands, with a release of its own; with ten
    /// bands or fewer it is 0.
    void Process(const float* const* input, unsigned sampleCount, unsigned inputOffset, float* overallOut,
                 float** bandOut);

    /// Process() for callers that rely on ratio mode, which Init() must have selected.
    void ProcessRatio(const float* const* input, unsigned sampleCount, unsigned inputOffset,
                      float* overallOut, float** bandOut);

    /// Turns each of `channelCount` rows of GetNumBands() values into `size` / 2 + 1 values, one for each
    /// bin of the FFT given to SetFFTSize(). The curve, that of BandInterpolator, can leave the range of
    /// the band values. It is independent of Process().
    void MapBandsToBins(const float* const* perBand, float** perBin, unsigned channelCount) const;

    unsigned GetNumBands() const { return bands_.Count(); }

    /// In samples.
    unsigned GetHopSize() const { return static_cast<unsigned>(filterbank_.GetHopSize()); }

    /// A frame less a hop, in samples. It does not include the three hops of look-ahead.
    unsigned GetFilterbankDelay() const { return static_cast<unsigned>(filterbank_.GetLatency()); }

    /// Where the history keeps a frame: its number modulo 7, never negative.
    static constexpr int HistorySlot(int frame) { return (frame % kSlots + kSlots) % kSlots; }

private:
    static constexpr int kSideFrames = 3;
    static constexpr int kSlots = 2 * kSideFrames + 1;

    /// The history slots on either side of the centre frame, oldest first.
    struct Window {
        std::array<int, kSideFrames> past, future;
    };

    Window CurrentWindow() const;
    float* PowerRow(int slot, int channel);
    void StorePowers(int slot);
    float RatioMeasure(unsigned band, const Window& window);
    float BandEnergyMeasure(unsigned band, const Window& window);
    void MeasureHop();
    float Released(float previous, float value) const;

    float sampleRate_ = 0;
    unsigned barkGrouping_ = 1;
    bool ratioMode_ = false;
    float releaseCoeff_ = 1;
    BarkBands bands_;
    BandInterpolator interpolator_;

    filters::OversampledFilterbank filterbank_;
    DataTail spectra_;

    /// The energy of each bin, in a row for each slot and analysed channel.
    DataTail powerHistory_;

    /// The eighth root of each band's energy, in a row for each slot.
    DataTail bandHistory_;
    int centerSlot_ = HistorySlot(-kSideFrames);

    std::vector<float> bandValues_;
    float overallValue_ = 0;
};

}  // namespace dsp::utility
