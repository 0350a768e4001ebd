#pragma once

/// @file
/// What the stages of the vocoder hand to each other.

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/geometry.h>

#include <cstdint>
#include <vector>

namespace dsp::stretch::dezido {

enum class TransientState {
    kNormal,

    /// Hurries towards a passage, to make up beforehand for half of the stretch that it will lack.
    kLeadIn,

    /// A passage around an onset, played at its own speed. A stream starts with one.
    kTransient,

    /// Makes up for the rest.
    kRecovery,
};

/// The scheduler's decision for one frame.
struct FramePlan {
    /// In samples, to the next frame. Either can be 0 or negative.
    std::int64_t inputHop = 0;
    std::int64_t outputHop = 0;

    /// How this frame is treated: the state in which the scheduler was before it decided.
    TransientState state = TransientState::kTransient;

    /// The length of the passage that is under way or was considered last.
    int transientFrames = 0;
    bool plannedPassage = false;
    bool atPassageMiddle = false;
};

/// Where the vocoder stands, and how it came there.
struct Frame {
    /// Takes the hops of the plan. The output moves on even where the plan would have it stand or go back.
    void Advance();

    bool InPassage() const { return plan.state == TransientState::kTransient; }

    /// Close neighbours have left the passage less than its full length.
    bool HasShortPassage() const { return plan.transientFrames < hops.transientSpanFrames; }

    FrameGeometry geometry;
    NominalHops hops;
    double timeRatio = 1;

    /// The centres of the frame, in samples from the start of the stream.
    std::int64_t inputPos = 0;
    std::int64_t outputPos = 0;
    double exactOutputPos = 0;

    /// The hops from the previous frame. The input hop is 0 at the first frame, and at least 1 after it.
    std::int64_t lastAnalysisHop = 0;
    std::int64_t lastSynthesisHop = 0;
    bool isFirst = true;
    FramePlan plan;
};

/// A local maximum of the magnitudes, and the bins that follow its phase: from the trough below it up to, but
/// without, the trough above.
struct SpectralPeak {
    int bin = 0;
    float position = 0;  ///< Interpolated between the bins.
    int start = 0;
    int end = 0;
};

using BinValues = kivaccelerate::AlignedVector<float>;

/// One channel's frame in the frequency domain. Phases are in radians and refer to the frame's centre.
struct ChannelSpectrum {
    void Init(int numBins);

    BinValues magnitude;
    BinValues phase;
    BinValues prevMagnitude;
    BinValues prevPhase;
    BinValues synthesisPhase;

    /// Under the longest window, and smoothed over the frames; 0 in the single-band modes.
    BinValues smoothedMagnitude;

    /// The largest over the smallest smoothed magnitude of the bin's region: high for a tone, low for noise.
    BinValues peakToValley;

    /// Ascending, and with regions that adjoin. There is at least one in every frame but the first.
    std::vector<SpectralPeak> peaks;
};

}  // namespace dsp::stretch::dezido
