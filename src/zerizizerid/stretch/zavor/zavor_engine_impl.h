#pragma once

#include <kivcore/export.h>
#include <zerizizerid/resample/interpolator.h>
#include <zerizizerid/stretch/zavor/zavor_engine.h>

#include <memory>

namespace dsp::stretch::zavor {

class GrainWindows;
struct Playback;

/// The engine that ZavorEngine::Create() makes. Cast to it for the formant settings.
class ZERIZIZERID_API ZavorEngineImpl : public ZavorEngine {
public:
    ZavorEngineImpl(float sampleRate, unsigned maxBlockSize, float quality);
    ZavorEngineImpl(const ZavorEngineImpl&) = delete;
    ZavorEngineImpl& operator=(const ZavorEngineImpl&) = delete;

    float GetSampleRate() override;
    unsigned GetMaxBlockSize() override;
    float GetStretchFactor() override;
    void SetStretchFactor(float factor) override;
    float GetPitchShift() override;
    void SetPitchShift(float semitones) override;
    unsigned GetRemainingOutput() override;
    unsigned GetWorstCaseInput(unsigned outFrames, float stretch) override;
    unsigned GetRequiredInput(unsigned outFrames) override;
    void Setup(float outputRate, const SampleProperties* properties, unsigned channels,
               unsigned length) override;
    void ProcessInterleaved16(unsigned outFrames, const std::int16_t* in, std::int16_t* out,
                              unsigned inFrames, unsigned outOffset) override;
    void ProcessPlanar16(unsigned outFrames, const std::int16_t* const* in, std::int16_t* const* out,
                         unsigned inFrames, unsigned outOffset) override;
    void ProcessInterleaved(unsigned outFrames, const float* in, float* out, unsigned inFrames,
                            unsigned outOffset) override;
    void ProcessPlanar(unsigned outFrames, const float* const* in, float* const* out, unsigned inFrames,
                       unsigned outOffset) override;
    void Release() override;
    ~ZavorEngineImpl() override;

    /// Whether the spectral envelope stays put when the pitch moves. It adds no delay, but needs input
    /// earlier. Both formant settings belong to the sound: they are ignored before Setup(), which clears
    /// them.
    virtual bool GetFormantPreserve();
    virtual void SetFormantPreserve(bool on);

    /// Moves the preserved envelope by that many semitones. NaN is ignored.
    virtual float GetFormantShift();
    virtual void SetFormantShift(float semitones);

private:
    float sampleRate_;
    unsigned maxBlockSize_;
    float stretchFactor_ = 1;
    float pitchShift_ = 0;
    std::unique_ptr<const GrainWindows> windows_;
    Interpolator interpolator_;
    std::unique_ptr<Playback> playback_;
};

}  // namespace dsp::stretch::zavor
