#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dsp::detail {

/// Counts the most recent peaks in bins of 1 dB, from 0 dBFS downwards. The end bins take all beyond them.
class PeakHistogram {
public:
    static constexpr unsigned kBins = 128;
    static constexpr std::size_t kWindow = 44100;

    PeakHistogram();

    void Reset();
    void Add(std::span<const float> peaks);
    const unsigned* Counts() const { return counts_.data(); }

    /// Whether the counts have changed, or been reset, since the last call.
    bool TakeNews();

private:
    static constexpr std::uint8_t kNoBin = kBins;

    std::uint8_t BinOf(float peak) const;

    std::array<float, kBins> upperBounds_{};
    std::array<unsigned, kBins> counts_{};
    std::vector<std::uint8_t> recentBins_;
    std::size_t next_ = 0;
    bool news_ = true;
};

}  // namespace dsp::detail
