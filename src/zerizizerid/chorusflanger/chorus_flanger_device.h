#pragma once

#include <kivcore/export.h>
#include <kivcore/ref_counted.h>
#include <zerizizerid/chorusflanger/chorus_flanger_model.h>

namespace dsp::chorusflanger {

/// A chorus or a flanger with four controls, on top of a ChorusFlangerModel, whose contract holds here too.
///
/// The dry gain and the feedback glide to the mode's values over the first blocks. So the start depends on
/// the block size, and Reset() does not repeat it. A control beyond its range acts as the nearest end. A copy
/// shares the engine of its source; a device that was moved from can only be destroyed.
class ZERIZIZERID_API ChorusFlangerDevice : public kivcore::utility::RefCountedObject {
public:
    /// Any other value leaves the engine at its defaults.
    enum Mode : int { kChorus = 0, kFlanger = 1 };

    ChorusFlangerDevice(Mode mode, float sampleRate, const kivmediatypes::AudioChannelLayout& layout,
                        int maxBlockSize);
    ChorusFlangerDevice(const ChorusFlangerDevice&);
    ChorusFlangerDevice(ChorusFlangerDevice&&) noexcept;
    ~ChorusFlangerDevice() override;

    void SetSampleRate(float sampleRate) { engine_->SetSampleRate(sampleRate); }
    void SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout) {
        engine_->SetAudioChannelLayout(layout);
    }
    void SetMaxProcessingBlockSize(int maxBlockSize) { engine_->SetMaxProcessingBlockSize(maxBlockSize); }
    void Reset() { engine_->Reset(); }

    void Process(float** in, float** out, int frames, kivcore::utility::ChannelFlags inSilence,
                 kivcore::utility::ChannelFlags& outSilence) {
        engine_->Process(in, out, frames, inSilence, outSilence);
    }

    /// 0.1 to 10, default 2.
    void SetSpeed(float speed);

    /// 0 to 6, default 4.
    void SetWidth(float width);

    /// 0 to 6, default 3.
    void SetIntensity(float intensity);

    /// Lifts onsets in the wet signal: 0 to 10. Until it is set, a chorus has none and a flanger about 0.5.
    void SetTransientEnhancement(float amount);

private:
    void UpdateModelWithSpeedWidthIntensity();
    void UpdateModelChorus();
    void UpdateModelFlanger();

    Mode mode_;
    float speed_ = 2;
    float width_ = 4;
    float intensity_ = 3;
    kivcore::utility::CountedPtr<ChorusFlangerModel> engine_;
};

}  // namespace dsp::chorusflanger
