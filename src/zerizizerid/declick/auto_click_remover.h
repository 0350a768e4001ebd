#pragma once

#include <kivcore/export.h>
#include <zerizizerid/utils/indexed_parameters.h>

#include <memory>

namespace dsp {

/// Finds and repairs clicks in a live stream, each channel by itself, with a latency of 4096 frames.
///
/// Set the format and the parameters, call Resume(), then ProcessReplacing() for each block of any size.
/// Setting up allocates and starts the stream afresh. Resume() does it, and so does the first block after a
/// change of format or after kClickWidth is set, even to the value it had. One thread at a time.
class ZERIZIZERID_API AutoClickRemover {
public:
    enum Parameter {
        kThreshold,   ///< 0 to 100; lower finds more. The default is 29.29.
        kClickWidth,  ///< 0 to 100, for 1 to 100 samples. The default is 15.15, for 16.
        kRunning,     ///< 1 from Resume() to Suspend(). It has no effect on the audio.
        kParameterCount,
    };

    /// For 2 channels at 44100 Hz.
    AutoClickRemover();
    AutoClickRemover(const AutoClickRemover&) = delete;
    AutoClickRemover& operator=(const AutoClickRemover&) = delete;
    ~AutoClickRemover();

    /// These refuse more than 1024 channels or a rate beyond 1 Hz to 768 kHz, and keep their own. A count of
    /// 0 or less leaves it without channels, and then nothing is written.
    void SetChannels(int numChannels);
    void SetSampleRate(int sampleRate);

    /// 4096, but 0 until it is set up, and again from a change of format until the next set-up.
    int GetLatency() const;

    /// The bounds are advice: a value is stored as it is. An unknown index is ignored, and reads as 0.
    void SetParameter(int index, float value);
    float GetParameter(int index) const;
    void GetBounds(int index, float& min, float& max) const;

    /// Restores the default threshold and width. The stream goes on, so the width waits for the next set-up.
    void ResetParams();

    void Resume();
    void Suspend();

    /// Output is written before input is read, so `in` and `out` must be different buffers.
    void ProcessReplacing(float** in, float** out, int numFrames);

private:
    friend class SingleChannelAutoClickRemover;
    struct Streams;

    void Initialize();
    void Deinitialize();

    IndexedParameters<kParameterCount> parameters_;
    int numChannels_ = 2;
    int sampleRate_ = 44100;
    bool needsInitialize_ = true;
    std::unique_ptr<Streams> streams_;
};

/// AutoClickRemover for one channel, with the same parameters and rules.
class ZERIZIZERID_API SingleChannelAutoClickRemover {
public:
    SingleChannelAutoClickRemover();

    /// Refuses a rate beyond 1 Hz to 768 kHz, and keeps its own.
    void SetSampleRate(int sampleRate);

    /// Unless it is running, this first does any set-up that is due, and so gives 4096.
    int GetLatency();

    void SetParameter(int index, float value);
    float GetParameter(int index) const;
    void GetBounds(int index, float& min, float& max) const;
    void ResetParams();

    void Resume();
    void Suspend();

    /// `in` and `out` must be different buffers.
    void Process(float* in, float* out, int numFrames);

private:
    AutoClickRemover remover_;
};

}  // namespace dsp
