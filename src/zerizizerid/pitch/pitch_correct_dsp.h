#pragma once

#include <kivcore/export.h>

#include <memory>
#include <vector>

namespace dsp {

/// Automatic pitch correction: moves a solo voice or instrument onto the nearest note of a scale.
///
/// It measures one channel's pitch in blocks of 1/40 s and corrects all channels alike. Set the format, the
/// parameters, the offsets and the duration (without which nothing is corrected, even in real time), then:
///
/// - In real time: Initialize(false, true), Resume(), and Process() for each block.
/// - In two passes: Initialize(true, false), Resume(), ProcessProfile() over the clip and ProcessFinished();
///   then Initialize(false, false), Resume() and ProcessWithEnvelope().
///
/// A change of format, FFT size, offset or duration needs a new Initialize(); a call that does not belong to
/// the pass does nothing. The output is left unwritten during the latency. There is no flush: feed one
/// latency of silence. From the first correction on, the level is scaled by 0.968. Processing allocates only
/// for calls longer than about five seconds. One thread at a time.
class ZERIZIZERID_API PitchCorrectDSP {
public:
    /// The bounds are advice: values are stored as given.
    enum Parameter {
        kAnalysedChannel,  ///< Default 0; limited to the last channel on use.
        kFFTSize,          ///< 0 for 1024, 0.5 for 2048, 1 (default) for 4096. A period is below half of it.
        kBlockwiseEnd,     ///< A switch, on by default. Off, an offline pass fits its end to the duration.
        kReferenceHz,      ///< The A of the scale, 410 to 470; default 440.
        kKey,              ///< 11 (default) is C, 10 is C sharp, and so on down to 0 for B.
        kScale,            ///< 0 (default) major, 1 natural minor, 2 chromatic. Any other corrects nothing.
        kRangeCents,       ///< A block further off is left alone; 10 to 200, default 110.
        kSmoothingBlocks,  ///< The half-width of the average over ratios, 1 to 10; default 2.
        kCurrentRatio,     ///< Written by the effect, for display.
        kParameterCount
    };

    /// Two channels at 44100 Hz.
    PitchCorrectDSP();

    /// The copy shares nothing, and goes on exactly as its source would.
    PitchCorrectDSP(PitchCorrectDSP& other);
    PitchCorrectDSP& operator=(PitchCorrectDSP& other);
    ~PitchCorrectDSP();

    /// It runs 1 Hz to 768 kHz and 1 to 1024 channels; each setter refuses a value beyond those and keeps its
    /// own, but a channel count of 0 or less leaves it without channels.
    void SetChannels(int channels);
    void SetSampleRate(int sampleRate);

    /// The clip's first frame on the host's timeline, its length, and the frame at which rendering starts.
    void SetStartOffset(long long frame);
    void SetDuration(long long frames);
    void SetCurrentOffset(long long frame);
    double GetDuration() const;

    /// The reference, key and scale take effect at the next Process() or Initialize(). An unknown index is
    /// ignored, and reads as 0.
    void SetParameter(int index, float value);
    float GetParameter(int index) const;
    void GetBounds(int index, float& min, float& max);

    /// In frames.
    unsigned GetBlockSize() const;
    unsigned GetLatency(bool realTime) const;

    /// Replaces the profile: a wavelength in frames for each block of the timeline, 0 or missing where
    /// unvoiced. An empty vector changes nothing.
    void SetCorrectionWL(const std::vector<float>& profile);

    /// Replaces the envelope: a pitch ratio for each block from block `first` on. Other blocks, and ratios
    /// outside 0.5 to 2, are rendered at 1. An empty vector changes nothing.
    void SetCorrectionEnvelope(unsigned first, const std::vector<double>& env);

    /// The wavelengths measured in this pass, from the first block fed. Without a profile, `out` is
    /// untouched.
    void GetPitchProfile(std::vector<float>& out);

    /// The whole envelope, with its padding. Without one, `out` is untouched.
    void GetSuggestedCorrections(std::vector<double>& out) const;

    /// Allocates for one pass. Only an offline rendering pass keeps the profile and the envelope.
    void Initialize(bool profilePass, bool realTime);

    /// At the start and the stop of the transport. A real-time stream carries on across them.
    void Resume();
    void Suspend();

    /// Measures the pitch, and returns the frames taken: all of them, unless `stopAtWindow` and the profile
    /// has reached 18 entries.
    int ProcessProfile(float** in, int frames, bool stopAtWindow);

    /// Plans the envelope from the profile, and returns true.
    bool ProcessFinished();

    /// Offline, returns the frames written to `out`, after what is left of the latency. With `realTime`, only
    /// queues the first two blocks of the sliding window and returns the frames taken.
    int ProcessWithEnvelope(float** in, float** out, int frames, bool realTime);

    /// Real-time correction. `in` and `out` may be the same arrays.
    void Process(float** in, float** out, int frames);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace dsp
