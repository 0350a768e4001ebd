#pragma once

namespace dsp::stretch::dezido {

/// The settings of the vocoder that need no recomputation. They are read at every frame.
struct VocoderControls {
    /// From 0 to 4. The higher, the more the channels may differ in level and still keep their phases
    /// together.
    float channelCoherence = 1;

    /// From 0 to 2. The higher, the peakier a part of the spectrum must be to escape random phases when it
    /// is stretched.
    float noiseAmount = 0.2f;

    /// From 0 to 4: how readily harmonics return to the input's own phases. 0 also stops the pitch query and
    /// the two transient detectors.
    float harmonicLock = 1;

    /// Divides the peak-to-valley ratios at which stretched bins lock to their peak. Above 0.
    float peakThresholdDivisor = 1;

    bool formantCorrection = false;

    /// Bin k takes the envelope of bin k * formantFactor. Above 0.
    float formantFactor = 1;

    /// From 0 to 2: scales the correction in decibels.
    float formantAmount = 1;

    /// The higher, the smoother the envelope. Above 0.
    float envelopeCutoffDivisor = 1;
};

}  // namespace dsp::stretch::dezido
