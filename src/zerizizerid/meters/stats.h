#pragma once

#include <kivcore/export.h>
#include <zerizizerid/meters/stat_data.h>

#include <memory>
#include <span>

namespace dsp {

/// Gathers the statistics of one channel for a report: extremes, clipping, DC, bit depth, RMS levels and
/// their histograms, and the true peak.
///
/// Make the settings, call Process() for each block, and GetData() whenever the figures so far are wanted.
/// The RMS window is evaluated afresh at the start of every block, so its figures depend slightly on how the
/// stream is cut. Initialisation, copying and GetData() allocate, and so does the list of clipped samples as
/// it grows. One thread at a time.
class ZERIZIZERID_API Stats {
public:
    Stats();
    ~Stats();

    /// The copy continues exactly as the source would have, and takes its true-peak meter to do so. If the
    /// source is used again, its true peak and that position count from then on.
    Stats(Stats& source);
    Stats& operator=(Stats& source);

    /// 50 ms by default, and at most a minute. Refused, with false, while initialised and for a NaN or an
    /// infinity. Without a sample in the window, Process() does nothing.
    bool SetRMSWindowWidth(double ms);

    /// Whether a full-scale square wave reads 0 dB, or (the default) a sine. Ignored while initialised.
    void SetRMSHasSquareWaveAsReference(bool squareWave);

    /// 44100 Hz by default. A block at a new rate starts a new measurement. A rate beyond 1 Hz to 768 kHz is
    /// refused, and the rate kept.
    void SetSampleRate(int rate);

    /// A known offset to take out of the unweighted RMS figures, in percent of full scale; 0 by default. A
    /// NaN or an infinity is refused, and leaves it as it was.
    void SetDC(double percent);
    double GetDC() const { return settings_.dcCorrectionPercent; }

    /// While this is on, blocks count towards the DC offset alone, and positions stand still.
    void SetCalculateDCOnly(bool dcOnly) { settings_.calculateDcOnly = dcOnly; }

    /// The depth of the source. Samples clip at -1, and at 127/128 for 8 bits or else 32767/32768.
    void SetBitsPerSample(int bits) { settings_.bitsPerSample = bits; }

    /// Sizes the true-peak meter at the next initialisation. Longer blocks reach it in pieces. A maximum
    /// beyond 2^20 frames is refused, and the maximum kept.
    void SetMaxBlockSize(int frames);

    int GetLatency() const { return 0; }

    /// Starts a new measurement. Process() does so by itself if there is none.
    void Initialize();

    /// Ends the measurement. The results stay as they are, whether finalised or not.
    void Deinitialize();

    /// Only reads the samples. Returns `count`, or 0 if it did nothing. A NaN, an infinity or a sample beyond
    /// 2^20 in magnitude counts as silence.
    int Process(float* samples, int count);

    /// Brings the derived figures up to date, and leaves the measurement free to go on. A stream shorter than
    /// the RMS window counts as one window. Does nothing unless initialised.
    void FinalizeCalcs();

    /// Finalises if need be and replaces all of `*out`, its histogram region too. Ignores null.
    void GetData(StatData* out);

private:
    struct Settings {
        int sampleRate = 44100;
        double rmsWindowWidthMs = 50;
        bool rmsSquareWaveReference = false;
        double dcCorrectionPercent = 0;
        bool calculateDcOnly = false;
        int bitsPerSample = 32;
        int maxBlockSize = 0;
    };
    struct Measurement;

    int RmsWindowLength() const;
    void MeasureDc(std::span<const float> block);
    void MeasureSamples(std::span<const float> block);
    void MeasureTruePeak(std::span<const float> block);

    Settings settings_;
    std::unique_ptr<Measurement> measurement_;  ///< Null unless initialised.
    StatData results_;
    bool finalized_ = false;
};

}  // namespace dsp
