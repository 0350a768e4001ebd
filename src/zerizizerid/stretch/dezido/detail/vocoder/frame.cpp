/*
 * Carries the vocoder's position over from one frame to the next, and sizes a channel's spectrum
 * before use.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/frame.h>

#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>

#include <algorithm>

namespace dsp::stretch::dezido {

void Frame::Advance() {
    inputPos += plan.inputHop;
    lastAnalysisHop = std::max<std::int64_t>(1, plan.inputHop);

    const std::int64_t outputHop = std::max<std::int64_t>(1, plan.outputHop);
    exactOutputPos +=
        outputHop == hops.synthesisHop ? hops.exactSynthesisHop : static_cast<double>(outputHop);
    // The hop is a difference of rounded positions, so fractions are not lost: four exact hops of
    // 10.25 from 0 end at 41, not at 40.
    lastSynthesisHop = RoundPosition(exactOutputPos) - outputPos;
    outputPos += lastSynthesisHop;
    isFirst = false;
}

void ChannelSpectrum::Init(int numBins) {
    for (BinValues* values :
         {&magnitude, &phase, &prevMagnitude, &prevPhase, &synthesisPhase, &smoothedMagnitude, &peakToValley})
        values->assign(numBins, 0.0f);
    peaks.clear();
    peaks.reserve(numBins / 2);
}

}  // namespace dsp::stretch::dezido
