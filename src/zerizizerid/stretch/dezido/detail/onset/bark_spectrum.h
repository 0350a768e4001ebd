#pragma once

#include <zerizizerid/stretch/dezido/detail/mono_window.h>
#include <zerizizerid/stretch/dezido/detail/onset/onset_frames.h>
#include <zerizizerid/stretch/dezido/detail/onset/onset_function.h>
#include <zerizizerid/stretch/dezido/detail/onset/onset_picker.h>

#include <cstdint>

namespace dsp::stretch::dezido {

/// Finds the onsets of a stream, and answers where they lie.
///
/// Call Init(), then Analyze() and PickOnsets() for each block; ask at any time. Positions are input samples
/// from the start of the stream, and any value is safe to ask about. Onsets are known up to about half a
/// second before the end of the input (179 hops at 44100 Hz), and are forgotten when they are more than two
/// seconds and 16384 samples old. A click in silence is placed within two hops, one over other sound within
/// about four; where exactly can depend on the blocks.
///
/// Init() allocates; after it only a block of more than a second and SetOnsetStrength() may. One thread at a
/// time.
class BarkSpectrum {
public:
    /// What a search gives that finds nothing. No frame has this position, but frame 0 has a negative one.
    static constexpr std::int64_t kNoOnset = -1;

    enum class Direction { kBoth = 0, kForward = 1, kBackward = 2 };

    /// Starts a stream of at least one channel.
    void Init(unsigned numChannels, float sampleRate, float sensitivity);

    /// Onsets are stronger than 1 / sensitivity. At 0 or below Analyze() ignores its input: the frames then
    /// stop counting, so onsets found after it is raised again lie early by the time it was off.
    float GetSensitivity() const { return sensitivity_; }
    void SetSensitivity(float sensitivity) { sensitivity_ = sensitivity; }

    /// Takes any number of frames from input[c] + offset. The sum of the first two channels is analysed.
    void Analyze(const float* const* input, unsigned frames, unsigned offset);

    /// Brings the onsets and the detection level up to date with what Analyze() has taken.
    void PickOnsets();

    /// The position of the strongest onset from `position` up to, but without, position + length. Gives
    /// kNoOnset also when a stronger one lies within half a hop outside.
    std::int64_t FindStrongestOnset(std::int64_t position, std::int64_t length) const;

    /// The position of the onset nearest to the frame of `position` that is stronger than 1 / sensitivity;
    /// the later one of two that are as near. `skipCentre` leaves that frame itself out. The search stays
    /// nearer than `maxFrames` frames, and nearer than there are frames with known onsets.
    std::int64_t FindNearestOnset(std::int64_t position, bool skipCentre, float sensitivity,
                                  Direction direction, unsigned maxFrames) const;

    /// The RMS of the detection function, less its running mean, over the frames within `length` samples of
    /// the frame of `position`; 0 if none is held. It is known up to 5 hops before the end of the input.
    float GetDetectionRms(std::int64_t position, int length) const;

    /// The strength of every frame whose onsets are known and not yet forgotten; 0 where there is none.
    const FrameList& GetOnsetStrengths() const { return frames_.strengths; }

    /// Enters an onset from an earlier analysis of the same stream, and lengthens the strengths up to it, at
    /// four bytes a frame. Returns false, and does nothing, for a frame before the first one held. Such
    /// onsets stay for as long as neither Analyze() nor PickOnsets() is called.
    bool SetOnsetStrength(std::int64_t frame, float strength);

    /// The position of a frame's centre, and the frame nearest to a position. The division behind the second
    /// truncates, so frame 0 also takes the hop before it.
    std::int64_t PositionOf(std::int64_t frame) const { return GetCentreOffset() + frame * GetHopSize(); }
    std::int64_t NearestFrame(std::int64_t position) const;

    float GetSampleRate() const { return sampleRate_; }

    /// The frame length (the smallest power of two that holds 8 ms), a quarter of it, and the position of
    /// frame 0.
    int GetFftSize() const { return fftSize_; }
    int GetHopSize() const { return fftSize_ / 4; }
    int GetCentreOffset() const { return -GetHopSize(); }

private:
    std::int64_t FramesToHold(float seconds) const;

    float sampleRate_ = 0;
    float sensitivity_ = 0;
    int fftSize_ = 0;
    MonoWindow input_;
    OnsetFunction function_;
    OnsetPicker picker_;
    OnsetFrames frames_;
};

}  // namespace dsp::stretch::dezido
