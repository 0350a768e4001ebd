/*
 * Writes each change to both the linear and the decibel array, so that the two keep agreeing.
 * Commit() turns gathered levels into magnitudes, while LimitTo() blends magnitudes and turns the
 * results back into levels. LimitTo() uses the lists that Stage() fills as its scratch space, so
 * it must not run between Stage() and Commit().
 */
#include <zerizizerid/denoise/detail/remover/noise_profile.h>

#include <zerizizerid/denoise/detail/kernels/selective.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace dsp::denoise {

NoiseProfile::NoiseProfile(std::size_t bands)
    : magnitude_(bands), levelDb_(bands), staged_(bands), values_(bands) {
    Clear();
}

void NoiseProfile::Clear() {
    std::ranges::fill(magnitude_, 0.0);
    std::ranges::fill(levelDb_, -std::numeric_limits<double>::infinity());
}

void NoiseProfile::Forget(std::size_t band) {
    magnitude_[band] = 0;
    levelDb_[band] = -std::numeric_limits<double>::infinity();
}

bool NoiseProfile::Commit() {
    const std::size_t count = std::exchange(stagedCount_, 0);
    // The levels are stored first, because the conversion below overwrites them in place.
    for (std::size_t i = 0; i < count; ++i) levelDb_[staged_[i]] = values_[i];
    DbToGains(count, values_.data(), values_.data());
    for (std::size_t i = 0; i < count; ++i) magnitude_[staged_[i]] = values_[i];
    return count > 0;
}

void NoiseProfile::LimitTo(const double* levelDb, double offsetDb) {
    constexpr double kRetention = 0.15;
    constexpr double kCeilingWeight = 0.85;

    const std::size_t count = detail::ListAboveOffset(levelDb_.size(), levelDb_.data(), levelDb, offsetDb,
                                                      staged_.data(), values_.data());
    DbToGains(count, values_.data(), values_.data());
    for (std::size_t i = 0; i < count; ++i) {
        double& magnitude = magnitude_[staged_[i]];
        // With a ceiling of 0.1, a magnitude of 1 becomes 0.15 + 0.085 = 0.235.
        magnitude = std::max(kQuietMagnitude, kRetention * magnitude + kCeilingWeight * values_[i]);
        values_[i] = magnitude;
    }
    GainsToDb(count, values_.data(), values_.data());
    for (std::size_t i = 0; i < count; ++i) levelDb_[staged_[i]] = values_[i];
}

}  // namespace dsp::denoise
