#pragma once

#include <kivcore/export.h>
#include <kivcore/ref_counted.h>
#include <zerizizerid/dynamics/detail/fixed_delay.h>
#include <zerizizerid/dynamics/detail/maximizer_gain.h>
#include <zerizizerid/dynamics/detail/peak_histogram.h>

#include <boost/core/noncopyable.hpp>

#include <memory>
#include <span>
#include <vector>

namespace dsp {

class PDRLimiter;

/// Makes a programme louder: limits its peaks at the threshold, and raises the result so that they come out
/// at the margin. All channels get the same gain.
///
/// It is ready once constructed: call Process() for each block, and compensate GetSystemDelay(). The setters
/// refuse a NaN or an infinity, which leaves the setting as it was; of the finite values only the threshold
/// and the margin are clamped, to the spans below, which keep the output finite. Only the constructor and the
/// three format setters allocate. One thread at a time.
class ZERIZIZERID_API MaximizerDSP : public kivcore::utility::RefCountedObject, private boost::noncopyable {
public:
    static constexpr unsigned kHistogramSize = detail::PeakHistogram::kBins;

    /// Any other value leaves the audio untouched.
    enum Mode : int {
        kSoft = 0,       ///< Compresses 20:1 with attack and release, so peaks may pass the margin.
        kBrickwall = 1,  ///< Lowers the gain ahead of each peak, and then releases.
        kDigital = 2,    ///< Scales each frame by just what it needs, which clips its loudest channel.
        kDigitalDoubleEnvelope = 3,  ///< The same samples as kDigital, about 52 ms later.
    };

    /// A maximum block size of 0 counts as 1, here and in SetMaxProcessingBlockSize(). It runs 1 Hz to 768
    /// kHz, 1 to 1024 channels and maxima up to 2^20 frames (2^26 samples over all channels). Of a format
    /// beyond those the constructor takes 44.1 kHz, no channels or a maximum of 1 in their place, and the
    /// three format setters refuse such a value and keep their own, but take a channel count of 0 or less as
    /// none. Without channels Process() does nothing.
    MaximizerDSP(int maxBlockSize, float sampleRate, int numChannels);
    ~MaximizerDSP() override;

    /// Works in place, on blocks of any length. The digital modes take a block longer than the maximum in
    /// pieces of the maximum, or of 64 frames where that is more, with the output of the same stream in short
    /// blocks.
    void Process(unsigned numFrames, float* const* buffers);

    /// Clears the delays, the gains and the meters.
    void Reset();

    /// Each resets, unless the value is the current one. A new rate does not reach attack and release until
    /// they are set again.
    void SetSampleRate(float sampleRate);
    void SetChannelCount(int numChannels);
    void SetMaxProcessingBlockSize(int maxBlockSize);

    /// kSoft at first. Resets, and changes the delay.
    void SetMode(Mode mode);
    Mode GetMode() const { return mode_; }

    /// In dBFS; 0 at first. Taken within -400 to 400 dB.
    void SetThreshold(float thresholdDb);
    float GetThreshold() const { return thresholdDb_; }

    /// The ceiling of the output's samples in dBFS, though not of its true peak; 0 at first. Taken up to
    /// 240 dB.
    void SetMargin(float marginDb);
    float GetMargin() const { return marginDb_; }

    /// Only stored; 20 at first.
    void SetRatio(float ratio);
    float GetRatio() const { return ratio_; }

    /// For the soft mode; 4 at first. A time is two time constants, and 0 or less means at once.
    void SetAttack(float attackMs);
    float GetAttack() const { return attackMs_; }

    /// For the soft and brickwall modes; 500 at first.
    void SetRelease(float releaseMs);
    float GetRelease() const { return releaseMs_; }

    /// Makes the digital modes look for peaks between the samples; off at first. It restarts their delay, and
    /// lengthens it by 8 frames.
    void SetPreventIntersampleClips(bool prevent);

    /// While bypassed the delays stand still, and afterwards they give out what they held.
    void SetBypass(bool bypass) { bypass_ = bypass; }
    bool GetBypass() const { return bypass_; }
    bool IsBypassed() const { return bypass_; }

    /// The histogram runs only while both of these are on, and never in the soft mode. Both are off at first.
    void SetMeterVisible(bool visible) { meterVisible_ = visible; }
    bool IsMeterVisible() const { return meterVisible_; }
    void SetHistogramEnabled(bool enabled) { histogramEnabled_ = enabled; }
    bool IsHistogramEnabled() const { return histogramEnabled_; }

    /// In frames: 0 while bypassed, 262 in the soft and brickwall modes, and PDRLimiter's latency otherwise.
    unsigned GetSystemDelay() const;

    /// Gives the smallest linear gain since the last call, before make-up, and returns whether there has been
    /// a reset or any metered audio since. The soft mode is not metered.
    bool GetGainReduction(float& gain);

    /// kHistogramSize counts of the input's last 44100 frame peaks, at any rate. Bin k is from -k dBFS down
    /// to the next, and the end bins take all beyond them.
    const unsigned* GetHistogram() const;

    /// Whether the histogram has been fed or reset since the last call.
    bool IsHistogramNewData();
    void ResetHistogram();

private:
    /// The peak detector taps the signal between the two.
    struct ChannelDelays {
        detail::FixedDelay preDelay;
        detail::FixedDelay lookAhead;
    };

    void UpdateAudioConfig();
    void UpdateMakeupGain();
    bool HistogramRuns() const { return histogramEnabled_ && meterVisible_; }
    void MeterGain(float gain);

    void ProcessSoft(unsigned numFrames, std::span<float* const> channels);
    void ProcessBrickwall(unsigned numFrames, std::span<float* const> channels);
    void ProcessMeters(unsigned numFrames, std::span<float* const> channels);
    void ProcessDigital(unsigned numFrames, std::span<float* const> channels);
    void FindPreDelayedPeaks(std::span<float* const> channels, std::size_t first, std::span<float> peaks);
    void ApplyGains(std::span<float* const> channels, std::size_t first, std::span<const float> gains);

    int maxBlockSize_;
    float sampleRate_;
    int numChannels_;

    Mode mode_ = kSoft;
    bool bypass_ = false;
    bool meterVisible_ = false;
    bool histogramEnabled_ = false;
    float thresholdDb_ = 0;
    float marginDb_ = 0;
    float ratio_ = 20;
    float attackMs_ = 4;
    float releaseMs_ = 500;
    float makeupGain_ = 1;
    detail::MaximizerGain::Settings gainSettings_;

    std::vector<ChannelDelays> delays_;
    detail::MaximizerGain gainComputer_;
    std::unique_ptr<PDRLimiter> limiter_;

    detail::PeakHistogram histogram_;
    float smallestGain_ = 1;
    bool gainNews_ = true;
};

}  // namespace dsp
