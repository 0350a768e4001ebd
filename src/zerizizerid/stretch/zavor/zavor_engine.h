#pragma once

#include <kivcore/export.h>

#include <cstdint>

namespace dsp::stretch::zavor {

/// What the engine should know about a sound.
struct SampleProperties {
    /// A pitched sound without attacks: shorter periods are searched for, and transients are ignored. With
    /// the default `analysisMs` it also shortens the analysis window to 25 ms.
    bool tonal = false;

    /// 10 to 100. The analysis window is 1.5 times as long.
    float analysisMs = 37.1f;

    /// 0.3 to 2. Higher values take weaker onsets for transients.
    float transientSensitivity = 1;
};

ZERIZIZERID_API unsigned GetZavorVersion();
ZERIZIZERID_API SampleProperties GetDefaultSampleProperties();

/// Changes the duration and the pitch of one sound of known length, by repeating and dropping pitch periods
/// and resampling the result.
///
///     ZavorEngine::Create(&engine, 44100, 512, 0.5f);
///     engine->Setup(48000, &properties, channels, length);
///     while (const unsigned frames = std::min(512u, engine->GetRemainingOutput()))
///         engine->ProcessPlanar(frames, nextInput, out, engine->GetRequiredInput(frames), 0);
///     ZavorEngine::Destroy(engine);
///
/// The output has no delay: the engine asks for its input early instead. The output depends on how the sound
/// is split into calls, and pitching up is not anti-aliased. Create() and Setup() allocate; processing does
/// not, unless a converting call is longer than the input ring. One thread at a time.
class ZERIZIZERID_API ZavorEngine {
public:
    /// Stores a new engine in `*out`, or null if memory runs out. `sampleRate` is that of the sound.
    /// `maxBlockSize`, clamped to 32 to 65536, is the piece in which output is made; calls may be longer.
    /// `quality`, 0 to 1, sets the length of the resampling kernel.
    static void Create(ZavorEngine** out, float sampleRate, unsigned maxBlockSize, float quality);
    static void Destroy(ZavorEngine* engine);

    virtual float GetSampleRate() = 0;
    virtual unsigned GetMaxBlockSize() = 0;

    /// Output duration over input duration, 1 at first. It reads back as given and acts within 0.125 to 8.
    /// Like the pitch shift it may change between any calls and outlives Setup(), and NaN is ignored.
    virtual float GetStretchFactor() = 0;
    virtual void SetStretchFactor(float factor) = 0;

    /// In semitones, 0 at first. It reads back as given and acts within -24 to 24.
    virtual float GetPitchShift() = 0;
    virtual void SetPitchShift(float semitones) = 0;

    /// The output frames still to come at the present stretch. The three estimates are 0 before Setup().
    virtual unsigned GetRemainingOutput() = 0;

    /// The input frames that `outFrames` of output may need at `stretch`, for sizing buffers.
    virtual unsigned GetWorstCaseInput(unsigned outFrames, float stretch) = 0;

    /// The input frames to give to the next call for `outFrames` of output: often 0, and never more than
    /// is left of the sound. Less leaves gaps in the output. More is kept in a ring of about 16 seconds, so
    /// input that runs further ahead than that overwrites input not yet played.
    virtual unsigned GetRequiredInput(unsigned outFrames) = 0;

    /// Starts a sound of `length` frames, to be played at `outputRate`. Null `properties` are the defaults.
    /// Without channels or with more than 1024, or with either rate outside 2 to 1536 kHz, it only does
    /// Release().
    virtual void Setup(float outputRate, const SampleProperties* properties, unsigned channels,
                       unsigned length) = 0;

    /// Each takes the next `inFrames` of the sound and writes `outFrames` to `out` from frame `outOffset`
    /// on. Either count may be 0, and `out` may be `in`. 16-bit output saturates. Before Setup() nothing is
    /// written.
    ///
    /// The last 8 ms of the sound are faded out, but a stretched or shifted sound may lose its last two
    /// periods, and that fade with them. So the output's own last 32 frames, as GetRemainingOutput() counts
    /// them at the call, are faded too, along a falling half cosine, whichever calls they fall in, and the
    /// output ends at silence. Frames asked for beyond the end are silent. A change of stretch within those
    /// frames moves the end: the fade holds its level while the end moves away, and is cut short when it
    /// comes nearer.
    virtual void ProcessInterleaved16(unsigned outFrames, const std::int16_t* in, std::int16_t* out,
                                      unsigned inFrames, unsigned outOffset) = 0;
    virtual void ProcessPlanar16(unsigned outFrames, const std::int16_t* const* in, std::int16_t* const* out,
                                 unsigned inFrames, unsigned outOffset) = 0;
    virtual void ProcessInterleaved(unsigned outFrames, const float* in, float* out, unsigned inFrames,
                                    unsigned outOffset) = 0;
    virtual void ProcessPlanar(unsigned outFrames, const float* const* in, float* const* out,
                               unsigned inFrames, unsigned outOffset) = 0;

    /// Ends the sound and frees what Setup() built.
    virtual void Release() = 0;

    virtual ~ZavorEngine();
};

}  // namespace dsp::stretch::zavor
