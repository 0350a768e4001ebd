#pragma once

#include <zerizizerid/chorusflanger/detail/onsets.h>
#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/resample/interpolator.h>

#include <cstdint>
#include <vector>

namespace dsp::chorusflangerdsp {

/// One modulated tap.
struct Voice {
    float delaySeconds = 0.1f;
    float wetGain = 0.15f;
    float depth = 0.007f;  ///< The swing, as a fraction of the delay.
    float rateHz = 7;
    float gainModDepth = 0.3f;
    float gainModRateHz = 10;
    float saturation = 1;
};

struct VoiceState {
    std::uint32_t sampleCounter = 0;
    double phase = 0;            ///< Of the cosine that stands in for the pitch change.
    float lastDelaySeconds = 0;  ///< 0 before the first frame.
};

/// The settings that the processing moves toward.
struct Levels {
    Voice voice;
    float dryGain = 1;
    float feedback = 0.5f;
};

/// The signal path of the chorus and flanger: conditioning, voice, enhancer and mix.
class ChorusFlangerDsp {
public:
    using Interpolator = stretch::zavor::Interpolator;

    /// Clears all history and keeps the settings.
    void Configure(unsigned channels, float sampleRate, unsigned maxBlockSize, int kernelLength);

    void SetLowCutoff(float cutoff);
    void SetHighCutoff(float cutoff);

    void ProcessBlock(const Interpolator& interpolator, float* const* io, unsigned frames);

    Levels target;
    bool pitchMode = true;
    bool preMono = true;
    float transientSpeed = 5;
    float dryEnhancement = 1;
    float wetEnhancement = 1;

private:
    struct Channel {
        OnsetDetector suppressor{0};
        OnsetDetector dryOnsets{1};
        OnsetDetector wetOnsets{1};
        float firstLowPass = 0;
        float secondLowPass = 0;
    };

    /// A short stretch of a block, over which the settings hold still.
    struct Pass {
        float* const* io;
        unsigned first;  ///< In `io`.
        unsigned frames;
        unsigned ringStart;
        unsigned voicedChannels;
    };

    void ProcessPass(const Interpolator& interpolator, float* const* io, unsigned first, unsigned frames);
    void Smooth(unsigned frames);
    void MixDown(const Pass& pass);
    void Condition(const Pass& pass, unsigned channel);
    void ReadVoice(const Interpolator& interpolator, const Pass& pass);
    float NextDelayFrames(float oscillator);
    void ReadTap(const Interpolator& interpolator, const Pass& pass, unsigned frame, float delayFrames);
    void FeedBack(const Pass& pass, unsigned frame);
    void ModulateGain(const Pass& pass, std::uint32_t counter);
    void SaturateAndScale(const Pass& pass, unsigned channel);
    void Enhance(const Pass& pass, unsigned channel);
    void Mix(const Pass& pass);

    /// Wraps an index that lies less than one turn beyond the ring.
    unsigned Wrapped(unsigned index) const {
        return index < history_.GetTotalSize() ? index : index - history_.GetTotalSize();
    }

    float sampleRate_ = 0;
    float lowCutoff_ = 10000;
    float highCutoff_ = 10000;
    float envelopeSmoothing_ = 0;
    float lowSmoothing_ = 0;
    float highSmoothing_ = 0;
    Levels current_;
    VoiceState voiceState_;
    DataTail history_;
    DataTail wet_;
    std::vector<Channel> channels_;
};

}  // namespace dsp::chorusflangerdsp
