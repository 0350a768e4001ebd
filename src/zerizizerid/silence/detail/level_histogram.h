#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace dsp::nosilence {

/// How often each level from -90 to +10 dB occurred, in steps of 0.1 dB.
class LevelHistogram {
public:
    /// The commonest level in the lowest third of the range in use, and the rarest one above it there.
    /// Either is 0 when there is none.
    struct NoiseFloor {
        double peakDb = 0;
        double valleyDb = 0;
    };

    /// Counts levels as LevelDetector gives them, ignoring those out of range.
    void Add(std::span<const double> levelsDb);

    NoiseFloor FindNoiseFloor() const;

private:
    static constexpr int kBins = 1000;

    std::array<std::int64_t, kBins> counts_{};
};

}  // namespace dsp::nosilence
