/*
 * Defaults for processes that hold no frames back and add no delay: every selection is accepted,
 * and Flush() reports 0 frames without touching the buffers.
 */
#include <zerizizerid/framework/dsp_process.h>

namespace dsp {

DSPProcess::~DSPProcess() = default;

bool DSPProcess::SetSelection(long long /*start*/, long long /*length*/) {
    return true;
}

void DSPProcess::SetIOConfig(int /*numChannels*/, float /*sampleRate*/) {}

void DSPProcess::Start() {}

int DSPProcess::Flush(float** /*buffers*/, int /*numChannels*/, int /*numFrames*/) {
    return 0;
}

void DSPProcess::Done() {}

int DSPProcess::GetLatency() const {
    return 0;
}

void DSPProcess::ParameterChanged() {}

}  // namespace dsp
