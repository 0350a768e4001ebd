/*
 * Builds a table of Hann windows raised to a power, one row per periodicity class plus a plain
 * one, with lengths growing geometrically along each row. All the work is done in the constructor;
 * Find then only searches a row and returns a view into the table, which is valid as long as this
 * object keeps its windows.
 */
#include <zerizizerid/stretch/zavor/detail/grain_windows.h>

#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>

namespace dsp::stretch::zavor {
namespace {

constexpr float kFrameSeconds = 0.1f;

// Class 0 gets 0.5625 and class 3 gets 0.9375, between the square root of the window and the
// window itself.
float PowerOf(int windowClass) {
    return windowClass == kPlainWindow ? 1 : 0.5f + (windowClass + 0.5f) * 0.5f / kClassCount;
}

}  // namespace

GrainWindows::GrainWindows(float sampleRate) : frameLength_(RoundHalfAway(kFrameSeconds * sampleRate) & ~7) {
    constexpr int kLast = kColumns - 1;
    const float logLongest = std::log(static_cast<float>(frameLength_));
    const float logShortest = std::log(static_cast<float>(frameLength_ / kLagDivisor));
    for (int column = 0; column < kColumns; ++column) {
        // Interpolating the logarithms makes each length about 1.16 times the one before, from
        // roughly 48 to 4800 frames at 48 kHz.
        const auto length =
            static_cast<int>(std::exp((column * logLongest + (kLast - column) * logShortest) / kLast));
        for (int row = 0; row <= kPlainWindow; ++row) {
            std::vector<float>& window = rows_[row][column];
            window.resize(length);
            AudioProcessor::HanningWindow(window.data(), length, AudioProcessor::kUnscaled, PowerOf(row));
        }
    }
}

std::span<const float> GrainWindows::Find(int windowClass, Frames length) const {
    const auto& row = rows_[windowClass];
    const auto fits = [length](const std::vector<float>& window) { return std::ssize(window) <= length; };
    // Relies on lengths that never fall along a row. Starting at the second column means that
    // stepping back one always lands on a window, even if none fits.
    return *(std::partition_point(row.begin() + 1, row.end(), fits) - 1);
}

}  // namespace dsp::stretch::zavor
