/*
 * Keeps a sliding histogram of peaks: each new one overwrites the oldest in a ring of kWindow bin
 * numbers, and that one's bin loses a count.
 */
#include <zerizizerid/dynamics/detail/peak_histogram.h>

#include <zerizizerid/utils/decibels.h>

#include <utility>

namespace dsp::detail {

PeakHistogram::PeakHistogram() {
    for (unsigned bin = 0; bin < kBins; ++bin) upperBounds_[bin] = DbToGain(-static_cast<float>(bin));
    Reset();
}

void PeakHistogram::Reset() {
    counts_.fill(0);
    recentBins_.assign(kWindow, kNoBin);
    next_ = 0;
    news_ = true;
}

void PeakHistogram::Add(std::span<const float> peaks) {
    for (const float peak : peaks) {
        const std::uint8_t bin = BinOf(peak);
        const std::uint8_t expired = std::exchange(recentBins_[next_], bin);
        ++counts_[bin];
        // A slot not yet filled holds kNoBin, which is one past the end of counts_.
        if (expired != kNoBin) --counts_[expired];
        if (++next_ == kWindow) next_ = 0;
        news_ = true;
    }
}

bool PeakHistogram::TakeNews() {
    return std::exchange(news_, false);
}

std::uint8_t PeakHistogram::BinOf(float peak) const {
    unsigned bin = 0;
    // Binary search for the last bin whose bound still reaches the peak: 0.5 lies between bounds 6
    // (0.501) and 7 (0.447), so it lands in bin 6.
    for (unsigned step = kBins / 2; step > 0; step /= 2) bin += upperBounds_[bin + step] >= peak ? step : 0;
    return static_cast<std::uint8_t>(bin);
}

}  // namespace dsp::detail
