#pragma once

#include <zerizizerid/stretch/dezido/detail/onset/bark_spectrum.h>
#include <zerizizerid/stretch/dezido/detail/pitch/pitch_streaming.h>
#include <zerizizerid/stretch/dezido/detail/position_map.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/band_input.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/controls.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/formant_correction.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/frame.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/frame_analyzer.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/frame_synthesizer.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/phase_treatment.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/ratio_timeline.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/transient_look_ahead.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/transient_scheduler.h>

#include <cstdint>
#include <map>
#include <vector>

namespace dsp::stretch::dezido {

/// The phase vocoder. It makes its input stretch * pitch times as long at an unchanged pitch, and
/// overlap-adds the result into its owner's ring; the owner then resamples that by the pitch ratio.
///
///     vocoder.SetMaxBlockSize(1024);
///     vocoder.SetMode(2);
///     vocoder.Init(nullptr, channels, sampleRate, 0, ring, ringSize, 1.0, 1.0, 1.0f);
///     vocoder.GetBarkSpectrum().Init(channels, sampleRate, 1.0f);
///     vocoder.SetPitchTracker(&tracker);
///     vocoder.Process(in, frames);  // For each block, once the two analysers are well past it.
///
/// Output sample p lies at ring[c][p % ringSize], and is final once GetOutputCount() is above p. Input sample
/// p sounds at about GetPositionMap().InputToOutput(p): there is no delay to remove, but the output trails
/// the input by GetCrossoverDelay() and about a frame.
///
/// Init() allocates, and so do adding an event and applying a pitch event. One thread at a time.
class Vocoder {
public:
    using ProgressCallback = void (*)(float percent);

    Vocoder() = default;
    Vocoder(const Vocoder&) = delete;
    Vocoder& operator=(const Vocoder&) = delete;

    /// Before Init(): selects streaming, in blocks of at most `maxBlockSize` frames.
    void SetMaxBlockSize(int maxBlockSize);

    /// Before Init(); 0 or more, and 2 by default. From 0 to 9 each mode halves the hops and shortens the
    /// windows. Modes 10, 11 and 12 (or more) are cheap ones: one band, up to 14 kHz, in ever shorter hops.
    void SetMode(int mode);
    int GetMode() const { return mode_; }

    /// Starts a stream of at least one channel, at a rate above 4000 Hz and with ratios above 0. It puts the
    /// controls back to their defaults, but for channelCoherence, harmonicLock and formantCorrection.
    ///
    /// `input` and `totalInputLength` are the whole signal, and are ignored when streaming. `outputRing`, the
    /// array as well as its channels, must outlive the stream, and hold at least three frames; for a whole
    /// signal, two frames more than is requested at once.
    void Init(const float* const* input, int numChannels, int sampleRate, int totalInputLength,
              float* const* outputRing, int outputRingSize, double stretchRatio, double pitchRatio,
              float formantFactor);

    /// The onsets that the vocoder plays at their own speed. The owner sets the analyser up after Init(), and
    /// keeps its onsets GetLookAheadSamples() ahead of what it gives to Process().
    BarkSpectrum& GetBarkSpectrum() { return barkSpectrum_; }
    const BarkSpectrum& GetBarkSpectrum() const { return barkSpectrum_; }

    /// Sets the onset analyser up, and gives it the whole blocks of 1024 frames in the first second of
    /// `data`.
    void AnalyzeBarkSpectrum(const float* const* data, int numChannels, int factor, int sampleRate);

    /// Borrows the tracker, which the owner feeds. Not needed from mode 10 on, or with a harmonicLock of 0.
    /// It may look back by as much as it is ahead of Process(): the frames trail by more than half its
    /// window, and so ask only about what it has decided.
    void SetPitchTracker(const PitchStreaming* tracker) { pitchTracker_ = tracker; }

    /// May be written between blocks.
    VocoderControls& Controls() { return controls_; }
    const VocoderControls& Controls() const { return controls_; }
    void SetFormantFactor(float factor) { controls_.formantFactor = factor; }

    /// These take effect at the output position reached, to which they move the anchor of the position map.
    /// A product within 1e-6 of the one in force is only stored. SetTimeRatio() sets the product alone.
    void SetStretchRatio(double stretch);
    void SetPitchRatio(double pitch);
    void SetTimeRatio(double ratio);

    /// The ratios in force, events that have fallen due included.
    double GetStretchRatio() const { return timeline_.GetStretchRatio(); }
    double GetPitchRatio() const { return timeline_.GetPitchRatio(); }
    const PositionMap& GetPositionMap() const { return timeline_.GetMap(); }

    /// Schedule a ratio for an input position. Events at one position apply in the order they were added.
    void AddStretchEvent(std::uint64_t position, double stretch);
    void AddPitchEvent(std::uint64_t position, double pitch);

    /// All events before this input position have been applied.
    std::uint64_t GetNextEventPosition() const { return timeline_.GetNextEventPosition(); }

    /// The pitch ratios that events have brought, by the output position from which each holds. The owner
    /// erases them as its resampling passes them.
    std::map<std::uint64_t, double>& PitchChanges() { return timeline_.PitchChanges(); }

    /// Streaming only: takes a block of finite samples, and returns by how much GetOutputCount() grew.
    ///
    /// The last `unread` final samples, and a frame before them, stay in the ring. A change of ratio can go
    /// back by up to a second of input, and so make more than fits: those frames wait for the next calls.
    int Process(const float* const* input, int frames, int unread = 0);

    /// When streaming, runs the frames that end before input position `available`. For a whole signal, runs
    /// them until `requested` more output samples are final. `progress` may be null.
    void ProcessFrame(int requested, std::int64_t available, ProgressCallback progress);

    std::int64_t GetOutputCount() const { return outputCount_; }

    /// The centres of the next frame.
    std::int64_t GetInputPos() const { return frame_.inputPos; }
    std::int64_t GetOutputPos() const { return frame_.outputPos; }

    /// In samples, and fixed by Init().
    int GetFrameSize() const { return frame_.geometry.frameSize; }
    int GetLookAheadSamples() const { return lookAheadSamples_; }
    int GetCrossoverDelay() const { return bands_.GetDelay(); }

private:
    void InitStages(float* const* outputRing, int outputRingSize);
    void ApplyTimeRatio();
    void ApplyDueRatioEvents();
    void MoveInputTo(std::int64_t position);
    void Reanchor();
    void RunStreamFrames(std::int64_t available, int unread, ProgressCallback progress);
    void RunFrames(std::int64_t inputEnd, std::int64_t outputEnd, ProgressCallback progress);
    void Publish(std::int64_t outputCount);
    void ReportProgress(ProgressCallback progress);
    void RunFrame();

    int mode_ = 2;
    int maxBlockSize_ = 16384;
    bool streaming_ = false;
    int lookAheadSamples_ = 0;
    VocoderControls controls_;

    BarkSpectrum barkSpectrum_;
    const PitchStreaming* pitchTracker_ = nullptr;

    RatioTimeline timeline_;
    TransientScheduler scheduler_;
    BandInput bands_;
    TransientLookAhead lookAhead_;
    FrameAnalyzer analyzer_;
    PhaseTreatment phases_;
    FormantCorrection formants_;
    FrameSynthesizer synthesizer_;

    Frame frame_;
    std::vector<ChannelSpectrum> spectra_;

    /// A ratio changed during a lead-in or a passage, which runs to its end first.
    bool reanchorPending_ = false;
    std::int64_t outputCount_ = 0;
    std::int64_t totalInputLength_ = 0;
    float lastProgress_ = -1;
};

}  // namespace dsp::stretch::dezido
