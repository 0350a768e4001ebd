/*
 * Adds a running offset of whole turns to each phase, so that neighbouring values differ by about
 * half a turn at most, within the correction limit.
 */
#include <zerizizerid/fft/unwrap_phase.h>

#include <span>

namespace dsp::utils {

void UnwrapPhase(unsigned count, float* phase) {
    constexpr float kLargestStep = 3.1414928f;
    constexpr float kTurn = 6.2831855f;
    constexpr int kMaxCorrections = 15;

    float previous = 0.0f;
    float offset = 0.0f;
    for (float& value : std::span{phase, count}) {
        // Measured from the unwrapped predecessor: 3 then -3 gives a step of -6, one added turn
        // and the output 3.283.
        float step = (offset - previous) + value;
        int corrections = 0;
        for (; step > kLargestStep && corrections < kMaxCorrections; ++corrections) {
            step -= kTurn;
            offset -= kTurn;
        }
        for (; step < -kLargestStep && corrections < kMaxCorrections; ++corrections) {
            step += kTurn;
            offset += kTurn;
        }
        value += offset;
        previous = value;
    }
}

}  // namespace dsp::utils
