#pragma once

#include <zerizizerid/denoise/detail/adaptive/geometry.h>
#include <zerizizerid/denoise/detail/remover/noise_remover.h>
#include <zerizizerid/utils/indexed_parameters.h>

namespace dsp::denoise {

/// What the host has chosen for an adaptive noise reducer.
struct AdaptiveSettings {
    enum Index {
        kReductionDb,
        kThresholdOffsetDb,
        kSensitivity,
        kProfileRise,
        kStrength,
        kReserved,
        kDeviationWidthHz,
        kFFTSize,
        kOverlap,
        kMarginDb,
        kReleaseMs,
        kLinearPhase,
        kUnused,
        kRunning,
        kCount,
    };

    using EngineField = float CNoiseRemoverParams::*;

    explicit AdaptiveSettings(int channelCount);

    /// Stores `value`, snapped if it is the size or the mode. Returns whether the buffers must be built anew.
    bool Set(int index, float value);

    /// The field that a parameter reaches in a running engine; null if it has to wait for a rebuild.
    static EngineField LiveField(int index);

    /// Whether the threshold lies below the span that the table gives it, or the readiness or the strength
    /// beyond theirs. There the engines learn a noise profile that no setting within them would.
    bool LearnsBeyondTheTable() const;

    CNoiseRemoverParams EngineBlock() const;
    AdaptiveGeometry Geometry() const;

    int channels;
    int sampleRate = 44100;
    IndexedParameters<kCount> parameters;
};

}  // namespace dsp::denoise
