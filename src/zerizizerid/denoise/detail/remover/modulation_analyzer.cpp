#include <zerizizerid/denoise/detail/remover/modulation_analyzer.h>

#include <zerizizerid/denoise/detail/blackman_harris.h>
#include <zerizizerid/denoise/detail/kernels/selective.h>

#include <algorithm>
#include <utility>

namespace dsp::denoise {
namespace {

constexpr Follower<float> kSlowLevel{.riseRetention = 0.92f, .fallRetention = 0.2f};
constexpr Follower<double> kStability{.riseRetention = 0.95, .fallRetention = 0.15};
constexpr Follower<float> kNoisiness{.riseRetention = 0, .fallRetention = 0.5f};
constexpr float kSpectrumRetention = 0.3f;
constexpr float kSpectrumWeight = 0.7f;

// Just short of 1, so that quieter bands seem a little more like noise.
constexpr float kStabilityExponent = 0.85f;
constexpr float kSpreadExponent = 0.88f;

constexpr float kSmallestMean = 1e-10f;
constexpr float kSmallestSpread = 1e-4f;

/// The modulation spectrum need only be flat within each of these runs of bins.
constexpr struct { std::size_t first, count; } kFlatRuns[] = {{0, 8}, {8, 16}, {24, 8}};

/// The noisiness of a steady band is discounted, from a quarter for a perfectly steady band to none at the
/// stability threshold and above: spread * (r * r * 0.75 + 0.25), where r is the stability over the
/// threshold, at most 1.
constexpr detail::DiscountedFollow kDiscountedNoisiness{.floor = kSmallestSpread,
                                                        .full = kStabilityThreshold,
                                                        .scale = 0.75,
                                                        .offset = 0.25,
                                                        .rise = kNoisiness.riseRetention,
                                                        .fall = kNoisiness.fallRetention};

}  // namespace

ModulationAnalyzer::ModulationAnalyzer(std::size_t bands)
    : bands_(bands),
      magnitudeLowPass_(bands),
      history_(kLength, FloatBins(bands)),
      fluctuation_(kLength, FloatBins(bands)),
      modSpectrum_(kModulationBins * bands),
      levelRing_(kLevelsKept, FloatBins(bands)),
      lowPassed_(bands),
      projections_(3 * bands) {
    for (FloatBins* array :
         {&dcMagnitude_, &firstMagnitude_, &stability_, &noisiness_, &mean_, &deviation_, &work_})
        array->resize(bands);
    for (int i = 0; i < kLength; ++i) {
        const double angle = 2 * std::numbers::pi * i / kLength;
        window_[i] = static_cast<float>(BlackmanHarris(i, kLength - 1));
        windowTwice_[i] = windowTwice_[i + kLength] = window_[i];
        windowedCosine_[i] = static_cast<float>(window_[i] * std::cos(angle));
        windowedSine_[i] = static_cast<float>(window_[i] * std::sin(angle));
    }
}

bool ModulationAnalyzer::Add(const double* magnitude) {
    Record(magnitude);
    if (writeIndex_ % kFramesPerAnalysis != 0) return false;
    MeasureSlowLevel();
    MeasureModulationSpectrum();
    UpdateStability();
    UpdateNoisiness();
    return true;
}

void ModulationAnalyzer::Record(const double* magnitude) {
    if (!std::exchange(started_, true)) magnitudeLowPass_.Settle(magnitude);
    magnitudeLowPass_.Process(magnitude, lowPassed_.data());
    vec::Convert(bands_, magnitude, history_[writeIndex_].data());
    float* fluctuation = fluctuation_[writeIndex_].data();
    for (std::size_t band = 0; band < bands_; ++band)
        fluctuation[band] = static_cast<float>(magnitude[band] - lowPassed_[band]);
    writeIndex_ = (writeIndex_ + 1) % kLength;
}

// Only the two lowest bins of the history's transform count, so they are taken as dot products.
void ModulationAnalyzer::MeasureSlowLevel() {
    std::array<const float*, kLength> rows{};
    for (int i = 0; i < kLength; ++i) rows[i] = history_[(writeIndex_ + i) % kLength].data();
    float* const dc = projections_.data();
    float* const cosine = dc + bands_;
    float* const sine = cosine + bands_;
    const float* const weights[] = {window_.data(), windowedCosine_.data(), windowedSine_.data()};
    float* const sums[] = {dc, cosine, sine};
    std::ranges::fill(projections_, 0.0f);
    vec::AddWeightedRows(bands_, kLength, rows.data(), std::size(sums), weights, sums);

    kSlowLevel.Follow(dcMagnitude_, dc);
    vec::Magnitude(bands_, cosine, sine, cosine);
    kSlowLevel.Follow(firstMagnitude_, cosine);

    vec::Add(bands_, dcMagnitude_.data(), firstMagnitude_.data(), levelRing_[ringIndex_].data());
    ringIndex_ = (ringIndex_ + 1) % kLevelsKept;
}

// Rotating a sequence leaves its magnitudes as they are, so the window turns and the rings stay put. The
// bands are transformed side by side, but each exactly as a transform of its own would do it: the noisiness
// that these spectra feed is held against a threshold, so a transform that rounded differently would move
// bins across it.
void ModulationAnalyzer::MeasureModulationSpectrum() {
    static_assert(kLength == 64, "the transforms of columns take 64 samples");
    std::array<const float*, kLength> rows{};
    for (int i = 0; i < kLength; ++i) rows[i] = fluctuation_[i].data();
    const float* window = windowTwice_.data() + kLength - writeIndex_;
    kivaccelerate::transform::BlendFFTFwd64MagnitudesOfColumns(
        bands_, rows.data(), window, kSpectrumRetention, kSpectrumWeight, modSpectrum_.data(), bands_);
}

void ModulationAnalyzer::UpdateStability() {
    std::array<const float*, kLevelsKept> levels{};
    std::ranges::transform(levelRing_, levels.begin(), [](const FloatBins& row) { return row.data(); });
    std::ranges::fill(deviation_, 0.0f);
    AddSquaredDeviations(levels);
    FinishRelativeDeviation(kLevelsKept - 1, kStabilityExponent);
    for (std::size_t band = 0; band < bands_; ++band)
        stability_[band] = static_cast<float>(kStability.Next(stability_[band], deviation_[band]));
}

void ModulationAnalyzer::UpdateNoisiness() {
    std::array<const float*, kModulationBins> spectrum{};
    for (int bin = 0; bin < kModulationBins; ++bin) spectrum[bin] = ModulationRow(bin);
    std::ranges::fill(deviation_, 0.0f);
    for (const auto& run : kFlatRuns) AddSquaredDeviations(std::span{spectrum}.subspan(run.first, run.count));
    AverageRows(spectrum);
    FinishRelativeDeviation(kModulationBins - 1, kSpreadExponent);
    detail::FollowDiscountedAboveFloor(bands_, deviation_.data(), stability_.data(), kDiscountedNoisiness,
                                       noisiness_.data());
}

/// Into `mean_`.
void ModulationAnalyzer::AverageRows(std::span<const float* const> rows) {
    vec::AverageRows(bands_, rows.size(), rows.data(), mean_.data());
}

/// Adds to `deviation_`, and leaves the mean of the rows in `mean_`.
void ModulationAnalyzer::AddSquaredDeviations(std::span<const float* const> rows) {
    vec::AddSquaredDeviations(bands_, rows.size(), rows.data(), mean_.data(), deviation_.data());
}

/// Turns the sums of squares in `deviation_` into standard deviations over a power of `mean_`.
void ModulationAnalyzer::FinishRelativeDeviation(float degreesOfFreedom, float meanExponent) {
    vec::MulConstant_InPlace(bands_, deviation_.data(), 1 / degreesOfFreedom);
    vec::Sqrt(bands_, deviation_.data(), deviation_.data());
    RaiseToPower(bands_, mean_.data(), work_.data(), meanExponent);
    detail::DivideWhereGreater(bands_, mean_.data(), kSmallestMean, work_.data(), deviation_.data());
}

}  // namespace dsp::denoise
