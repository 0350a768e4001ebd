#pragma once

#include <kivcore/export.h>

#include <memory>

namespace dsp {

/// An equaliser addressed by parameter index: a low cut and a high cut, two shelves, five bells and a gain.
///
/// Set the format and the parameters, call Resume(), then process. A change acts at the next processing or
/// response call: shelves and bells glide to it, the cuts and the gain jump. The last bits of a glide depend
/// on how it is split into blocks. Shelves and bells are designed at no more than 0.499 of the rate.
///
/// No latency. Resume(), SetupFilters() and the first call after a new format or shelf order allocate. One
/// thread at a time.
class ZERIZIZERID_API Parametric {
public:
    /// Frequencies run from 20 Hz to half the rate, and gains from -48 to 48 dB (0). Switches are on from
    /// 0.5. A value outside its bounds, or NaN, becomes their midpoint.
    enum Parameter : int {
        kLowShelfFrequency = 0,  ///< (40)
        kLowShelfGain = 1,
        kHighShelfFrequency = 2,  ///< (18000)
        kHighShelfGain = 3,
        kBandFrequency =
            4,             ///< Of band 0; add kBandStride for each further band (50, 200, 800, 3200, 12800).
        kBandQ = 5,        ///< Likewise; 0.0001 to 10000 (2). Sets the bandwidth too.
        kBandGain = 6,     ///< Likewise.
        kBandOn = 7,       ///< Likewise (on).
        kOutputGain = 24,  ///< -96 to 48 dB (0).
        kKeepQ = 25,       ///< A moving band keeps its Q (on), or else its bandwidth.
        kLowShelfSecondOrder = 26,
        kHighShelfSecondOrder = 27,
        kStateVariable = 28,  ///< Runs shelves and bells in state-variable form (off).
        kLowShelfOn = 29,     ///< (on)
        kHighShelfOn = 30,    ///< (on)
        kSampleRate = 31,     ///< Setting it only rescales the stored frequencies; see SetSampleRate().
        kBandwidth = 32,      ///< In Hz, of band 0; add 1 for each further band. Sets the Q too.
        kHighPassOn = 37,
        kHighPassFrequency = 38,  ///< (20)
        kHighPassOrder = 39,      ///< 1 to 8 (4).
        kLowPassOn = 40,
        kLowPassFrequency = 41,  ///< (20000)
        kLowPassOrder = 42,      ///< 1 to 8 (4).
        kBypass = 43,            ///< Of Process() only.
        kReserved = 44,          ///< Only stored.
        kParameterCount = 45,
    };
    static constexpr int kBands = 5;
    static constexpr int kBandStride = 4;

    /// Mono at 44100 Hz.
    Parametric();

    /// A copy takes the settings, and starts from silence with filters of its own.
    Parametric(const Parametric& other);
    Parametric& operator=(const Parametric& other);
    ~Parametric();

    /// A count above 1024 is ignored, and one of 0 or less leaves it without channels: Process() and
    /// ProcessOneSample() then read and write nothing, and ComputeFilterResponse() still draws the settings.
    void SetChannels(int channels);

    /// Lowers every frequency above half the new rate. A rate beyond 40 Hz to 768 kHz is ignored.
    void SetSampleRate(int sampleRate);
    int GetLatency() const { return 0; }

    /// An unknown index is ignored, and reads as 0.
    void SetParameter(int index, float value);
    float GetParameter(int index) const;
    void GetBounds(int index, float& minimum, float& maximum);

    /// Rebuilds the filters and starts from silence, with no glide.
    void Resume();
    void Suspend();

    /// While suspended, rebuilds the filters, which then fade in. Does nothing while running.
    void SetupFilters();

    /// One sample of every channel, without the two cuts and without the bypass. `out` may be `in`. Here and
    /// in Process(), a NaN, an infinity or a sample beyond 2^20 in magnitude counts as silence.
    void ProcessOneSample(float* in, float* out);

    /// One block through the whole chain of channel 0. `out` may be `in`.
    void Process(float* in, float* out, int count);

    /// The linear gain at `frequency` Hz, at most 256, without the output gain and the bypass. The cuts are
    /// drawn as analog filters, so they look shallower than they are towards half the rate.
    float ComputeFilterResponse(float frequency);

    /// The flags choose which filters the next update redesigns; they do not cause an update.
    void ClearAllParameterChangedFlags();
    void SetAllParameterChangedFlags();

private:
    struct State;

    void Initialize();
    void Deinitialize();
    void SetRuntimeParams();
    void CatchUp();

    std::unique_ptr<State> state_;
};

}  // namespace dsp
