/*
 * Leads the host through the selection several times by what Analyze() returns. Analyze() advances
 * the position and, at the end of a pass, sends the host back. The next IsCompleted() closes that
 * pass and rewinds the stored position to match, so both calls are needed for each block.
 */
#include <zerizizerid/framework/dsp_multi_pass_analyzer.h>

#include <cassert>

namespace dsp {

DSPMultiPassAnalyzer::DSPMultiPassAnalyzer(int numPasses) : numPasses_(numPasses) {
    assert(numPasses >= 1);
}

bool DSPMultiPassAnalyzer::SetSelection(long long start, long long length) {
    selectionStart_ = start;
    selectionLength_ = length;
    position_ = start;
    return true;
}

int DSPMultiPassAnalyzer::GetLatency() const {
    return GetLatency(pass_);
}

bool DSPMultiPassAnalyzer::IsCompleted() const {
    if (pass_ < numPasses_ && PassHasEnded()) {
        // The query is const for the host's sake; an analyser that has been fed is never a const object.
        const_cast<DSPMultiPassAnalyzer*>(this)->OnPassDone(pass_);
        // The count moves on only after OnPassDone(), which thus still sees the finished pass and
        // its end position.
        ++pass_;
        position_ = selectionStart_;
    }
    return pass_ >= numPasses_;
}

float DSPMultiPassAnalyzer::GetProgress() const {
    const long long length = PassLength();
    const float passFraction =
        length > 0 ? static_cast<float>(FramesIntoPass()) / static_cast<float>(length) : 0;
    return (passFraction + static_cast<float>(pass_)) * (1 / static_cast<float>(numPasses_)) * 100;
}

void DSPMultiPassAnalyzer::Start(float* result) {
    DSPAnalyzer::Start(result);
    pass_ = 0;
}

long long DSPMultiPassAnalyzer::Analyze(float** buffers, int numChannels, int numFrames) {
    const long long advance = Analyze(pass_, buffers, numChannels, numFrames);
    position_ += advance;
    // For a selection of 100 frames from 0 without latency, an advance of 8 from 96 reaches 104
    // and returns 8 - 104 = -96, back to 0.
    return PassHasEnded() ? advance - FramesIntoPass() : advance;
}

void DSPMultiPassAnalyzer::Done() {}

int DSPMultiPassAnalyzer::GetLatency(int /*pass*/) const {
    return 0;
}

void DSPMultiPassAnalyzer::OnPassDone(int /*pass*/) {}

}  // namespace dsp
