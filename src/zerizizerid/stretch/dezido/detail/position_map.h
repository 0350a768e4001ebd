#pragma once

namespace dsp::stretch::dezido {

/// The straight line that relates the vocoder's input to its output between two changes of ratio.
/// Positions are in samples from the start of the stream, and may lie on either side of the anchor.
struct PositionMap {
    /// Where the last change of ratio took effect.
    double anchorInputPos = 0;
    double anchorOutputPos = 0;

    /// Output samples for each input sample; above 0.
    double timeRatio = 1;

    constexpr double InputToOutput(double inputPos) const {
        return (inputPos - anchorInputPos) * timeRatio + anchorOutputPos;
    }

    constexpr double OutputToInput(double outputPos) const {
        return (outputPos - anchorOutputPos) / timeRatio + anchorInputPos;
    }
};

}  // namespace dsp::stretch::dezido
