/*
 * Keeps the filters of both recursive types side by side: separate band filters for each channel,
 * and a chain of two-band splits. The constructor sizes them for blocks of up to `maxBlockSize`
 * frames. LoadBand touches the band filters alone, while Reset clears both kinds.
 */
#include <zerizizerid/crossover/detail/filter_set.h>

namespace dsp::crossover {

CrossOver::FilterSet::FilterSet(unsigned numChannels, float sampleRate, unsigned maxBlockSize)
    : channels(numChannels) {
    for (auto& bands : channels) {
        for (unsigned b = 0; b < bands.size(); ++b) {
            bands[b].first.Allocate(maxBlockSize);
            if (HasSecondFilter(b)) bands[b].second.emplace(detail::UnloadedFilter()).Allocate(maxBlockSize);
        }
    }

    // Each is built in place, since a copy would share its filters and lose its reserve of memory.
    twoBandSplits.reserve(detail::kMaxCutoffs);
    for (unsigned split = 0; split < detail::kMaxCutoffs; ++split)
        twoBandSplits.emplace_back(numChannels, sampleRate, maxBlockSize);
}

void CrossOver::FilterSet::LoadBand(unsigned band, std::span<const double> coefficients,
                                    float compensatedGain, bool clearState) {
    // 12 coefficients load the first filter alone, and 24 load both. Fewer than 12 break the
    // precondition of subspan, and 24 are valid only for a band where HasSecondFilter is true,
    // since `second` is dereferenced unchecked.
    const auto forSecond = coefficients.subspan(detail::kFilterLength);
    for (auto& bands : channels) {
        bands[band].first.SetCoefficients(coefficients.data(), !clearState);
        if (!forSecond.empty()) bands[band].second->SetCoefficients(forSecond.data(), !clearState);
        bands[band].compensatedGain = compensatedGain;
    }
}

void CrossOver::FilterSet::Reset() {
    for (auto& bands : channels) {
        for (Band& band : bands) {
            band.first.Reset();
            if (band.second) band.second->Reset();
        }
    }
    for (CrossOver2Band& split : twoBandSplits) split.Reset();
}

}  // namespace dsp::crossover
