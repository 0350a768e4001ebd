/*
 * Supplies do-nothing defaults for analysers; only Start() keeps state, a result pointer that is
 * neither owned nor written here.
 */
#include <zerizizerid/framework/dsp_analyzer.h>

namespace dsp {

DSPAnalyzer::~DSPAnalyzer() = default;

void DSPAnalyzer::SetIOConfig(int /*numChannels*/, float /*sampleRate*/) {}

bool DSPAnalyzer::SetSelection(long long /*start*/, long long /*length*/) {
    return true;
}

int DSPAnalyzer::GetLatency() const {
    return 0;
}

void DSPAnalyzer::Start(float* result) {
    result_ = result;
}

void DSPAnalyzer::Done() {}

}  // namespace dsp
