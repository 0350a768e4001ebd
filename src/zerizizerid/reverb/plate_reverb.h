#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/export.h>
#include <kivcore/ref_counted.h>
#include <zerizizerid/filters/iir_filter.h>
#include <zerizizerid/reverb/plate_lines.h>
#include <zerizizerid/utils/detail/finite_settings.h>

#include <array>
#include <memory>
#include <vector>

namespace dsp::PlateReverb {

/// A reverb of eight parallel combs and four serial all-passes a channel, all fed with the sum of the
/// inputs. The wet signal is then delayed and band-limited. The lines have the same lengths in samples at
/// every rate, so the room shrinks as the rate goes up.
///
/// Ready once constructed, with at least one channel. Setters do not smooth, and they refuse a NaN or an
/// infinity, which leaves the value that they had. Values beyond their ranges are taken as they are; only the
/// wet level and the width are held (see SetWetOutPercent() and SetWidth()), a room and dampings whose tail
/// would grow without end are held in the combs (see Comb), and a cut filter with no stable design is left as
/// it was. No latency.
/// Processing never allocates. A copy shares its combs, all-passes and filters with its source, so only one
/// of the two may process at a time. One thread at a time.
class ZERIZIZERID_API PlateReverb : public kivcore::utility::RefCountedObject {
public:
    PlateReverb(float sampleRate, int channels);
    PlateReverb(const PlateReverb&);
    PlateReverb(PlateReverb&&) noexcept;
    ~PlateReverb() override;

    /// Ends the tail and keeps the parameters.
    virtual void Reset();

    /// A new value allocates and ends the tail. It runs 1 Hz to 768 kHz and 1 to 1024 channels: each of these
    /// refuses a value beyond those and keeps its own, but takes a channel count of 0 or less as none; the
    /// constructor takes 44.1 kHz or no channels in its place.
    void SetSampleRate(float sampleRate);
    void SetChannelCount(int channels);

    /// Writes 0 over a NaN, an infinity or a sample beyond 2^20 in magnitude, and takes it as silence.
    void ProcessInPlace(unsigned frames, float* const* channels);

    int GetSystemDelay() const { return 0; }

    /// 0 to 100. At first the dry level is 100 and the wet level 0. The wet level is held within +-1e14
    /// percent (+-240 dB): the wet signal is scaled before the reflections delay and the cut filters, which
    /// keep what a louder one left for longer than a host would wait.
    void SetDryOutPercent(float percent) { dsp::detail::TakeFinite(dryOutPercent_, percent); }
    float GetDryOutPercent() const { return dryOutPercent_; }
    void SetWetOutPercent(float percent) {
        dsp::detail::TakeWithin(wetOutPercent_, percent, -kMostWetPercent, kMostWetPercent);
    }
    float GetWetOutPercent() const { return wetOutPercent_; }

    /// At 1 (the default) a channel gets only its own reverb; at 0 a pair gets the same mix of both. Other
    /// channel counts never mix, but their own reverb is scaled all the same. Held within +-1e12, for the
    /// same reason as the wet level.
    void SetWidth(float width) { dsp::detail::TakeWithin(width_, width, -kMostWidth, kMostWidth); }
    float GetWidth() const { return width_; }

    /// Up to 1, default 0.8. Without damping of the lows, a size from about 1.07 up, or one far enough below
    /// 0 (the feedback follows its sign), would make the tail grow; the combs then run a little below that.
    /// Damping of the lows lets a larger size die away, and runs as it is.
    void SetRoomSize(float size);
    float GetRoomSize() const { return roomSize_; }

    /// How fast the lows (default 0) and the highs (default 0.73) die away, from 0 to 1. A damping of the
    /// highs above 2.5 or from -2.5 down, or of the lows below 0 or from 5 up, leaves a comb's filter
    /// unstable, and runs at the nearest stable end; with the room, the combs hold whatever would make the
    /// tail grow.
    void SetDampingLF(float damping);
    float GetDampingLF() const { return dampingLF_; }
    void SetDampingHF(float damping);
    float GetDampingHF() const { return dampingHF_; }

    /// Delays the wet signal by one sample less than `ms` (default 0), and silences what is being delayed.
    /// Allocates above 100 ms. A negative value or NaN acts as 0, and one above 10 s as 10 s; an infinity
    /// is refused.
    void SetReflectionsDelay(float ms);
    float GetReflectionsDelay() const { return reflectionsDelayMs_; }

    /// The wet signal's high-pass (default 50 Hz) and low-pass (7000 Hz): 20 to 20000 Hz, and a Q of 0.2 to
    /// 12 (default 2). A low cutoff above half the sample rate silences the wet signal. A frequency or a Q at
    /// or below 0, for which the filter has no stable design, is kept but leaves the filter as it was.
    void SetLowCutoffFreq(float hz);
    float GetLowCutoffFreq() const { return cutoffs_[kLowCut].hz; }
    void SetLowCutoffQ(float q);
    float GetLowCutoffQ() const { return cutoffs_[kLowCut].q; }
    void SetHighCutoffFreq(float hz);
    float GetHighCutoffFreq() const { return cutoffs_[kHighCut].hz; }
    void SetHighCutoffQ(float q);
    float GetHighCutoffQ() const { return cutoffs_[kHighCut].q; }

    static constexpr float kMostWetPercent = 100 * dsp::detail::kHighestGain;
    static constexpr float kMostWidth = dsp::detail::kHighestGain;

private:
    static constexpr unsigned kLowCut = 0;
    static constexpr unsigned kHighCut = 1;

    struct Cutoff {
        float hz;
        float q;
    };

    struct Channel {
        Comb::Bank combs;
        std::array<std::shared_ptr<AllPass>, 4> allPasses;
        std::array<std::shared_ptr<IIRFilter>, 2> cutFilters;
        std::vector<float> preDelay;
        kivaccelerate::AlignedVector<float> wet;
    };

    void UpdateAudioConfig();
    void UpdateDelayLines();
    void UpdateCombs();
    void CalculateCutoffCoefficients(unsigned filter, bool keepState);

    void Reverberate(float* const* channels, std::size_t first, std::size_t frames);
    void ApplyWetGains(std::size_t frames);
    void PreDelay(std::size_t frames);
    void FilterAndMix(float* const* channels, std::size_t first, std::size_t frames);

    float sampleRate_;
    int channelCount_;
    float dryOutPercent_ = 100;
    float wetOutPercent_ = 0;
    float roomSize_ = 0.8f;
    float dampingLF_ = 0;
    float dampingHF_ = 0.73f;
    float reflectionsDelayMs_ = 0;
    float width_ = 1;
    std::array<Cutoff, 2> cutoffs_{{{50, 2}, {7000, 2}}};
    std::vector<Channel> channels_;
    std::size_t preDelayLength_ = 1;
    std::size_t preDelayPosition_ = 0;
};

}  // namespace dsp::PlateReverb
