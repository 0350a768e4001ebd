#pragma once

#include <kivcore/export.h>
#include <kivcore/flags.h>
#include <kivcore/ref_counted.h>
#include <kivmediatypes/channel_layout.h>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace dsp::complexphaser {

/// A phaser: up to six equal second-order all-passes a channel, swept by an LFO and mixed with the input.
///
/// Each channel has its own parameters, by index; an index beyond the channel count is ignored and reads 0.
/// An LFO stands still until SetRate() is called for it. A 5.1 layout's low-frequency channel passes
/// unchanged; in other layouts it is processed, but its filters are never tuned.
///
/// Setters do not smooth, and do not hold their values to the ranges given here, except where stated. They
/// refuse a NaN or an infinity, which leaves the value that they had. A sweep that is fast for the sample
/// rate swings the all-passes from sample to sample, and can make them grow, and the output with them far
/// past full scale, until they overflow: a top, far end or rate far beyond the range can do so within a
/// second, and so may the range itself over several seconds, with a top near half the rate and the poles near
/// the circle. No setting is held for it, since none is safe for good: from the sample that would not be
/// finite, the channel gives its dry signal alone up to the end of the block, or of the 256 frames that it
/// filters at a time, and its all-passes then start again from silence. No latency. Only construction,
/// copying and a new layout allocate. A copy shares its filters with its source, so only one of the two may
/// process at a time. One thread at a time.
class ZERIZIZERID_API ComplexPhaser : public kivcore::utility::RefCountedObject {
public:
    ComplexPhaser(float sampleRate, const kivmediatypes::AudioChannelLayout& layout);
    ComplexPhaser(const ComplexPhaser&);
    ComplexPhaser(ComplexPhaser&&) noexcept;
    ~ComplexPhaser() override;

    /// It runs 1 Hz to 768 kHz and 1 to 64 channels (as many as the silence mask that it reads names): this
    /// and SetAudioChannelLayout() refuse a value beyond those and keep their own, but an empty layout leaves
    /// it without channels, and the constructor takes 44.1 kHz or no channels in its place. A rate of 0 is
    /// taken too, and holds the sweep still.
    void SetSampleRate(float sampleRate);

    /// Indices that still exist keep their parameters and their state.
    void SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout);

    /// The output gain: -18 to 6 dB, default 0. A gain above 240 dB is taken as 240 dB.
    void SetGain(float db);
    float GetGain() const { return gainDb_; }

    /// 0 to 100, default 50.
    void SetDryoutPercent(float percent);
    float GetDryoutPercent() const { return dryOutPercent_; }

    /// 1 to 6, default 2. No more than 6 run.
    void SetNumStages(unsigned stages) { stageCount_ = stages; }
    unsigned GetNumStages() const { return stageCount_; }

    /// 0 (the default) is a sine, 1 a triangle.
    void SetSweepShape(unsigned shape) { sweepShape_ = shape; }
    unsigned GetSweepShape() const { return sweepShape_; }

    /// 0 sweeps evenly in hertz, 1 (the default) in octaves. Any other value tunes the all-passes to 0 Hz.
    void SetSweepStep(unsigned step) { sweepStep_ = step; }
    unsigned GetSweepStep() const { return sweepStep_; }

    /// Makes every channel follow the parameters and the LFO of index 0. Off at first.
    void SetSyncChannelsEnable(bool sync) { syncChannels_ = sync; }
    bool GetSyncChannelsEnable() const { return syncChannels_; }

    /// How far the left channels' LFOs lead in stereo and 5.1, and the centre's by half: -180 to 180 degrees,
    /// default 0.05.
    void SetPhaseDiff(float degrees);
    float GetPhaseDiff() const { return phaseDiffDegrees_; }

    /// The top of the sweep: 20 to 20000 Hz. The defaults given here are those of indices 0 and 1 (14000 and
    /// 9000); the other indices start with every parameter at 0.
    void SetFreq(unsigned index, float hz) { Set(index, &Settings::hz, hz); }
    float GetFreq(unsigned index) const { return Get(index, &Settings::hz); }

    /// The radius of the poles: 0.001 to 0.999 (0.95 and 0.92). From 1 up, where the all-passes would be
    /// unstable, the largest float below 1 is taken, and likewise below -1.
    void SetR(unsigned index, float radius);
    float GetR(unsigned index) const { return Get(index, &Settings::radius); }

    /// How far the sweep reaches toward 20 Hz: 0 to 100 (50 and 70).
    void SetDepth(unsigned index, float percent) { Set(index, &Settings::depthPercent, percent); }
    float GetDepth(unsigned index) const { return Get(index, &Settings::depthPercent); }

    /// 0 to 5 Hz (0.5 and 1.3). The LFO runs backwards for a negative rate.
    void SetRate(unsigned index, float hz);
    float GetRate(unsigned index) const { return Get(index, &Settings::rateHz); }

    /// 0 to 100 (50).
    void SetWetOutPercent(unsigned index, float percent) { Set(index, &Settings::wetPercent, percent); }
    float GetWetOutPercent(unsigned index) const { return Get(index, &Settings::wetPercent); }

    /// -90 to 90 (0). From 100 up, where the loop would grow without end, the largest float below 100 is
    /// taken, and likewise below -100.
    void SetFeedbackPercent(unsigned index, float percent);
    float GetFeedbackPercent(unsigned index) const { return Get(index, &Settings::feedbackPercent); }

    /// `in` and `out` may be the same arrays. A channel in `inSilence` is not written, and its LFO waits. The
    /// filters take a NaN, an infinity or a sample beyond 2^20 in magnitude as silence, and a channel they
    /// pass by gets 0 in its place.
    void Process(float** in, float** out, int frames, kivcore::utility::ChannelFlags inSilence,
                 kivcore::utility::ChannelFlags& outSilence);

    /// Clears the filters and restarts the LFOs.
    void Reset();

private:
    struct Chain;

    struct Settings {
        float wetPercent = 0;
        float feedbackPercent = 0;
        float hz = 0;
        float radius = 0;
        float depthPercent = 0;
        float rateHz = 0;
    };

    struct Lfo {
        float phase = 0;
        float increment = 0;
        bool started = false;

        /// Returns the phase, and moves on a frame.
        float Next();
    };

    struct Channel {
        Settings settings;
        Lfo lfo;
        double phaseOffset = 0;  ///< In half turns.
        float lastOutput = 0;
        std::shared_ptr<Chain> chain;
    };

    void Set(unsigned index, float Settings::*field, float value);
    float Get(unsigned index, float Settings::*field) const;
    void UpdateChannelConfig();
    void UpdatePhaseOffsets();
    void UpdateAllpassFilters();

    std::size_t Leader(std::size_t channel) const { return syncChannels_ ? 0 : channel; }
    bool IsProcessed(std::size_t channel, kivcore::utility::ChannelFlags skipped) const;

    /// Gives the channel's coming middle coefficients, and leaves the last of them in its chain.
    void Tune(std::size_t channel, bool lfoRuns, std::span<double> middles);
    void Filter(std::size_t channel, std::span<const double> middles, const float* in, float* out);

    float sampleRate_;
    kivmediatypes::AudioChannelLayout layout_;
    std::size_t excludedChannel_ = 0;  ///< The channel count if there is none.
    bool isStereo_ = false;
    bool is51_ = false;
    float gainDb_ = 0;
    float gain_ = 1;
    float dryOutPercent_ = 50;
    float phaseDiffDegrees_ = 0.05f;
    unsigned stageCount_ = 2;
    unsigned sweepShape_ = 0;
    unsigned sweepStep_ = 1;
    bool syncChannels_ = false;
    std::vector<Channel> channels_;
};

}  // namespace dsp::complexphaser
