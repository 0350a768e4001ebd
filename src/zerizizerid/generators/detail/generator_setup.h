#pragma once

namespace dsp::detail {

/// The stream that a generator writes, and whether its running state is out of date.
struct GeneratorSetup {
    bool CanRebuild() const { return duration != 0 && sampleRate != 0; }

    int channels = 2;
    int sampleRate = 44100;
    long long duration = 0;
    bool initializePending = true;
    bool parametersChanged = true;
};

}  // namespace dsp::detail
