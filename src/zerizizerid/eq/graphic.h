#pragma once

#include <kivcore/export.h>
#include <zerizizerid/utils/indexed_parameters.h>

#include <memory>
#include <optional>

namespace dsp {

/// A linear-phase graphic equaliser of 10, 20 or 30 bands, from 31.25 Hz up in octaves, halves or thirds.
///
/// Set the format and the parameters, call Resume(), then ProcessOneSample() for each frame. After a change
/// of the half-length, band count, channels, rate or chunk, the output is silent until Resume(),
/// UpdateImpulses() or, while suspended, GetLatency(); those three allocate. Other changes act at the next
/// internal block, without a crossfade. The filter runs inside one call in every few thousand, so calls are
/// very uneven in cost. One thread at a time.
class ZERIZIZERID_API Graphic {
public:
    /// A value outside its bounds, or NaN, becomes their midpoint.
    enum Parameter : int {
        kHalfLength = 0,     ///< L, 10 to 8192 (1000), for 2L - 1 taps. Low bands need a long filter.
        kOutputGain = 1,     ///< -64 to 64 dB (0).
        kRange = 2,          ///< 1.5 to 120 dB (48) in steps of 0.1. Band gains stay inside half of it.
        kFlatten = 3,        ///< Setting it to anything zeroes every band gain.
        kFirstBandGain = 4,  ///< And 29 more: -70 to 70 dB (0).
        kBandCount = 34,     ///< 0, 1 or 2 for 10, 20 or 30 bands (0).
        kParameterCount = 35,
    };

    /// Stereo at 44100 Hz. Allocates nothing.
    Graphic();

    /// A copy takes the settings, and starts from silence with a filter of its own.
    Graphic(const Graphic& other);
    Graphic& operator=(const Graphic& other);
    ~Graphic();

    void SetParameter(int index, float value);
    float GetParameter(int index) const;
    void GetBounds(int index, float& lower, float& upper);

    /// Each refuses more than 1024 channels or a rate beyond 1 Hz to 768 kHz, and keeps its own; a channel
    /// count of 0 or less leaves it without channels.
    void SetChannels(int channels);
    void SetSampleRate(int sampleRate);

    void Suspend();

    /// Rebuilds the filter and starts from silence.
    void Resume();

    /// Points `*data`, unless `data` is null, at the 35 parameters as floats. Returns their size, 140 bytes.
    int GetChunk(void** data, bool isPreset);

    /// Overwrites the parameters with up to 140 bytes, and returns how many. Values are neither rounded nor
    /// held inside the range, but one outside its bounds becomes their midpoint. Null changes nothing.
    int SetChunk(void* data, int size, bool isPreset);

    /// In samples: 7193 by default. While suspended it first applies every pending change.
    int GetLatency() const;

    /// One sample of every channel. `out` may be `in`. A NaN, an infinity or a sample beyond 2^20 in
    /// magnitude counts as silence.
    void ProcessOneSample(float* in, float* out);

    /// Re-initialises, if a change calls for that.
    void UpdateImpulses();

    /// Always 0.
    float ComputeFilterResponse(float /*frequency*/) { return 0; }

private:
    struct Engine;

    /// What the engine has yet to catch up with.
    struct Pending {
        bool initialization = true;
        bool fullUpdate = true;
        std::optional<int> band;
    };

    void SetRange(float rangeDb);
    void SetBandGain(int band, float gainDb);
    void ChangeStructure();
    void Initialize() const;
    void SetRuntimeParams() const;

    IndexedParameters<kParameterCount> parameters_;
    int channels_ = 2;
    int sampleRate_ = 44100;
    int bandCount_ = 10;
    bool running_ = false;

    // Brought up to date on demand, by GetLatency() too.
    mutable Pending pending_;
    mutable std::unique_ptr<Engine> engine_;
};

}  // namespace dsp
