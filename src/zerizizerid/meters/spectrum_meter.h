#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/export.h>
#include <kivcore/flags.h>
#include <kivcore/ref_counted.h>
#include <zerizizerid/meters/detail/band_map.h>
#include <zerizizerid/meters/detail/frame_transform.h>
#include <zerizizerid/meters/detail/spectrum_averager.h>
#include <zerizizerid/meters/spectrum_meter_settings.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <boost/core/noncopyable.hpp>

#include <cstddef>

namespace dsp::spectrummeter {

/// A spectrum display's analyser: mixes the channels to mono and gives linear magnitudes, by bin or by band.
///
/// Construct it, choose the settings, call Process() for each block and poll GetBands(). It starts with a
/// linear spectrum of 4096 points, half overlap, a Hann window and no averaging. Band spectra always use 8192
/// points. Only construction, and settings made at a higher rate than that of construction, allocate.
/// One thread at a time.
class ZERIZIZERID_API SpectrumMeterDSP : public kivcore::utility::RefCountedObject,
                                         private boost::noncopyable {
public:
    SpectrumMeterDSP(float sampleRate, int channels);
    ~SpectrumMeterDSP() override;

    /// Each of these restarts the measurement, even when given the present value. An averaging, size or
    /// overlap that is not one of the named values is refused, and leaves the settings and the measurement as
    /// they were; SetParams() then takes none of its values.
    void SetSpectrumType(SpectrumType type);
    void SetAverageWindow(AverageWindowSize averageWindow);
    void SetFFTSize(FFTSize size);
    void SetFFTOverlap(FFTOverlap overlap);
    void SetFFTWindow(FFTWindow window);
    void SetParams(SpectrumType type, AverageWindowSize averageWindow, FFTSize size, FFTOverlap overlap,
                   FFTWindow window);

    /// Restarts the measurement if the rate changes. It runs 1 Hz to 768 kHz and 1 to 64 channels (as many as
    /// the silence mask that it reads names): each setter refuses a value beyond those and keeps its own, but
    /// takes a channel count of 0 or less as none; the constructor takes 44.1 kHz or no channels in its
    /// place.
    void SetSampleRate(float sampleRate);

    /// These two act from the next block, without a restart. Flipping subtracts the odd channels in the mix.
    void SetChannelCount(int channels);
    void SetFlipChannelPhase(bool flip) { flipChannelPhase_ = flip; }

    SpectrumType GetSpectrumType() const { return type_; }
    AverageWindowSize GetAverageWindow() const { return averageWindow_; }
    FFTSize GetFFTSize() const { return fftSize_; }
    FFTOverlap GetFFTOverlap() const { return overlap_; }
    FFTWindow GetFFTWindow() const { return window_; }
    bool GetFlipChannelPhase() const { return flipChannelPhase_; }

    /// The points of a size, and of the chosen size, even while a band spectrum overrides it.
    static unsigned GetFFTBlockSize(FFTSize size);
    unsigned GetFFTBlockSize() const { return GetFFTBlockSize(fftSize_); }

    /// The bands' lower edges in Hz. A band ends at the next one's edge, or at the Nyquist frequency.
    static unsigned GetNumThirdOctaveBands();
    static float GetThirdOctaveBand(unsigned i);
    static unsigned GetNumCriticalBands();
    static float GetCriticalBand(unsigned i);

    /// Takes blocks of any length. Channel c is not read if bit c % 64 of `silence` is set. A NaN, an
    /// infinity or a sample beyond 2^20 in magnitude counts as silence.
    void Process(const float* const* in, int frames, kivcore::utility::Flags<unsigned long long> silence);

    /// Copies the `count` values, at most 4097, to `out`. Unless `peek`, that takes them: until the next
    /// frame or restart, another attempt to take them gives false and a count of 0.
    ///
    /// A sine centred on a bin reads its amplitude there, and DC twice its level. A band reads the RMS of its
    /// bins, with no correction for the window; it is not the band's energy.
    bool GetBands(float* out, unsigned& count, SpectrumType& type, bool peek);

    /// Turns the values, the averages' history and the input so far into silence. Frames keep their timing,
    /// so this is not quite a restart.
    void Reset();

    /// Starts the averages afresh from the next frame. The values stay until then.
    void ResetAverages();

private:
    void UpdateState();
    void UpdateFFTBuffers();
    void UpdateOverlappedSamples();
    void UpdateRunningAverageBuffers();

    void MixIntoFrame(const float* const* in, std::size_t offset, std::size_t count,
                      kivcore::utility::ChannelFlags silence);
    void TransformBuffer();
    void ProcessLinear(std::span<const kivaccelerate::Complex_Float> bins);

    float sampleRate_;
    int channels_;
    bool flipChannelPhase_ = false;
    SpectrumType type_ = SpectrumType::kLinear;
    AverageWindowSize averageWindow_ = AverageWindowSize::kNone;
    FFTSize fftSize_ = FFTSize::k4096;
    FFTOverlap overlap_ = FFTOverlap::k50Percent;
    FFTWindow window_ = FFTWindow::kHann;

    kivaccelerate::AlignedVector<float> frame_;
    std::size_t fill_ = 0;
    std::size_t overlapSamples_ = 0;

    detail::FrameTransform transform_;
    detail::BandMap bands_;
    kivaccelerate::AlignedVector<float> magnitudes_;  ///< Of the latest frame alone.
    dsp::detail::OrdinaryInput ordinary_;
    detail::SpectrumAverager averager_;

    bool newData_ = false;
    bool taken_ = false;
};

}  // namespace dsp::spectrummeter
