#pragma once

#include <kivcore/export.h>
#include <kivcore/ref_counted.h>
#include <kivcore/small_block_allocator.h>

namespace dsp::HarmonicExciter {

/// Adds harmonics with one of three waveshapers, and mixes the result with the dry signal.
///
/// Ready once constructed, and without latency. Parameters act at once and are not clamped. Only
/// construction, copying and a new channel count allocate. One thread at a time.
class ZERIZIZERID_API HarmonicExciter : public kivcore::utility::RefCountedObject,
                                        public virtual kivcore::utility::RefCountedInterface {
public:
    enum Mode : unsigned {
        kRetro,  ///< Soft clipping within -1 to 1; odd harmonics.
        kTape,   ///< A sine curve, which folds hot input back; odd harmonics.
        kTube,   ///< Even harmonics too, at any level. Unbounded: a full-scale step can peak near 40.
    };

    /// `sampleRate` is in Hz.
    HarmonicExciter(float sampleRate, int channels);

    /// Both keep the envelopes that the Tube mode follows. It runs 1 Hz to 768 kHz and 1 to 1024 channels:
    /// each of these refuses a value beyond those and keeps its own, but takes a channel count of 0 or less
    /// as none; the constructor takes 44.1 kHz or no channels in its place.
    void SetSampleRate(float sampleRate);
    void SetChannelCount(int channels);

    /// The drive, 0 to 15 dB. At 0, the default, the effect is bypassed exactly. A NaN or an infinity is
    /// refused, and a drive above 240 dB taken as 240 dB.
    void SetAmount(float db);

    /// The wet share, 0 to 100 (the default). A NaN or an infinity is refused.
    void SetMixPercent(float percent);

    /// A Mode, Tube by default. Any other value bypasses the effect.
    void SetMode(unsigned mode);
    unsigned GetMode() const { return mode_; }

    /// Does nothing: the Tube envelopes stay, and forget the past within milliseconds on their own.
    void Reset() {}

    int GetSystemDelay() const { return 0; }

    /// Writes 0 over a NaN, an infinity or a sample beyond 2^20 in magnitude, bypassed or not, and takes it
    /// as silence, so that no envelope keeps it.
    void ProcessInPlace(unsigned frames, float* const* channels);

private:
    void ProcessInPlaceRetro(unsigned frames, float* const* channels) const;
    void ProcessInPlaceTape(unsigned frames, float* const* channels) const;
    void ProcessInPlaceTube(unsigned frames, float* const* channels);
    void UpdateSampleRate();
    void UpdateChannelCount();
    float WetShare() const { return mixPercent_ / 100; }

    float sampleRate_;
    int channelCount_;
    unsigned mode_ = kTube;
    float amountDb_ = 0;
    float mixPercent_ = 100;

    float retroDrive_ = 1;
    float tapeDrive_ = 1;
    float tubeDrive_ = 1;
    float envelopeCoefficient_ = 0;
    kivcore::utility::SmallBlockAllocator::vector<float> envelopes_;
};

}  // namespace dsp::HarmonicExciter
