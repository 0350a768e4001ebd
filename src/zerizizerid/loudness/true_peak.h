#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/mrf_state.h>
#include <kivcore/export.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <optional>
#include <span>

namespace dsp {

class TruePeak;

namespace detail {
/// TruePeak::Resample() for the library's processors that run the meter's filter as a stage of their own:
/// their signal, admitted already, is oversampled as it is, however loud.
void ResampleAdmitted(TruePeak& meter, const float* in, unsigned long long frames, float* out);
}  // namespace detail

/// Finds the true (inter-sample) peak of one channel, after ITU-R BS.1770, or just oversamples it.
///
/// Call Init(), then Process() or Resample() for each block; read GetPeakValue() at any time. The two share
/// one filter history, so a meter serves one purpose or the other. A copy continues exactly as its source
/// would. Only Init() and copying allocate. One thread at a time.
class ZERIZIZERID_API TruePeak {
public:
    /// Starts a new measurement, with room to measure `maxFrames` frames at a time, and 64 at least. It
    /// refuses a rate beyond 1 Hz to 768 kHz or a maximum beyond 2^20 frames, and keeps the measurement it
    /// had; before its first Init() it measures nothing.
    void Init(unsigned long long maxFrames, int sampleRate);

    /// Measures a block. A NaN, an infinity or a sample beyond 2^20 in magnitude counts as silence. A block
    /// longer than that room is measured in pieces, as the same stream in short blocks would be.
    void Process(const float* in, unsigned long long frames);

    /// Writes `frames` * GetResampleFactor() oversampled values to `out`, of any length, and measures
    /// nothing. A NaN, an infinity or a sample beyond 2^20 in magnitude counts as silence here too.
    void Resample(const float* in, unsigned long long frames, float* out);

    /// 8 up to 24 kHz, 4 below 96 kHz and 2 from there on; 1 before Init().
    unsigned long long GetResampleFactor() const { return factor_; }

    /// The delay of the filter in oversampled samples, which is 35 at every rate.
    unsigned long long GetLatency() const;

    /// The peak in dBFS (-300 for silence) and the first frame that reached it. The position of an
    /// inter-sample peak includes the filter's delay.
    void GetPeakValue(float& peakDb, long long& position) const;

    /// Releases the filter and keeps the reading. Init() must come before the next block.
    void FreeFIR();

private:
    friend void detail::ResampleAdmitted(TruePeak&, const float*, unsigned long long, float*);

    void TrackPeak(std::span<const float> values, unsigned long long valuesPerFrame);

    std::optional<kivaccelerate::MRFState_Float> upsampler_;
    kivaccelerate::AlignedVector<float> oversampled_;
    detail::OrdinaryInput ordinary_;
    unsigned long long factor_ = 1;
    unsigned long long framesSeen_ = 0;
    float peak_ = 0;
    long long peakPosition_ = 0;
};

}  // namespace dsp
