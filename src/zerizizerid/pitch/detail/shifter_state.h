#pragma once

#include <zerizizerid/pitch/mono_buffer_ring.h>
#include <zerizizerid/pitch/stretch.h>
#include <zerizizerid/utils/indexed_parameters.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace dsp::pitch {

inline constexpr int kShifterRingFrames = 131072;

using ShifterParameters = IndexedParameters<Stretch::kParameterCount>;

inline constexpr ParameterTable<Stretch::kParameterCount> kShifterTable{{
    {0.5f, 2, 1},
    {-0.5f, 2.5f, 0},
    {5, 500, 20},
    {0, 50, 10},
    {-0.5f, 1.5f, 0, ParameterKind::kSwitch},
}};

/// The lengths, in frames, that follow from the pitch shifter's parameters.
struct SegmentLayout {
    /// What the priming step appends at `ratio`, its tail included.
    int FirstSegment(float ratio) const { return std::max(static_cast<int>(2200 * ratio), crossfade + 1); }

    /// What a resampling step wants to find in its source at `ratio`.
    int ResamplingInput(float ratio) const {
        return static_cast<int>(ratio * static_cast<float>(segment)) + 130;
    }

    /// What a stretch step wants to find in its source.
    int StretchInput(float ratio, bool priming) const {
        return 3 * (priming ? FirstSegment(ratio) : segment);
    }

    int quality = 0;
    int taps = 0;
    int segment = 0;
    int crossfade = 0;
    int threshold = 0;   ///< A step runs only on a ring that holds more than this.
    double advance = 0;  ///< Source frames for each stretch step.
};

SegmentLayout CalculateParameters(const ShifterParameters& parameters, int sampleRate);

/// Enough silence to cover the input that the steps wait for, at any ratio.
int LatencyFor(const SegmentLayout& layout, int sampleRate);

/// What a channel carries from one step to the next.
struct StepProgress {
    double resamplingPosition = 0;
    double stretchCarry = 0;
    bool firstSegmentPending = false;
};

struct ShifterChannel {
    static constexpr int kReferenceFrames = 40000;

    explicit ShifterChannel(int latency) { output.Commit(latency); }

    MONOBUFFERRING input{kShifterRingFrames};
    MONOBUFFERRING intermediate{kShifterRingFrames};
    MONOBUFFERRING output{kShifterRingFrames};

    /// How the last segment would have gone on.
    std::vector<float> reference = std::vector<float>(kReferenceFrames);
    StepProgress progress{.firstSegmentPending = true};
};

/// All of a Stretch that a copy duplicates.
struct ShifterState {
    float Ratio() const { return parameters[Stretch::kRatio]; }
    bool StretchesFirst() const { return Ratio() <= 1; }
    ShifterChannel& Current() { return channels[currentChannel]; }

    int channelCount = 2;
    int sampleRate = 44100;
    long long duration = 0;
    std::optional<int> frozenLatency;
    ShifterParameters parameters{kShifterTable};
    bool initialisePending = true;
    bool parametersPending = true;

    SegmentLayout layout;
    std::vector<float> kernels;
    std::optional<int> kernelTaps;  ///< Empty until the parameters are derived after an initialisation.

    std::vector<ShifterChannel> channels;
    int currentChannel = 0;
    StepProgress progress;  ///< The working copy of the current channel's.
};

}  // namespace dsp::pitch
