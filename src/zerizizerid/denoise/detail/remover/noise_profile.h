#pragma once

#include <zerizizerid/denoise/detail/remover/bin_math.h>

#include <vector>

namespace dsp::denoise {

/// The noise magnitude of each band, kept both linear and in decibels. A frame changes only some bands, so
/// those are gathered and converted together. Only construction allocates.
class NoiseProfile {
public:
    explicit NoiseProfile(std::size_t bands);

    std::span<const double> Magnitudes() const { return magnitude_; }

    /// Minus infinity where nothing has been learnt.
    std::span<const double> LevelsDb() const { return levelDb_; }

    void Clear();

    /// Clears one band.
    void Forget(std::size_t band);

    /// Takes effect at Commit(). At most once for each band until then.
    void Stage(std::size_t band, double levelDb) {
        staged_[stagedCount_] = band;
        values_[stagedCount_++] = levelDb;
    }

    /// Returns whether anything was staged.
    bool Commit();

    /// Pulls every band that is above `levelDb` + `offsetDb` most of the way down, but not below -120 dB.
    void LimitTo(const double* levelDb, double offsetDb);

private:
    Bins magnitude_, levelDb_;
    std::vector<std::size_t> staged_;
    Bins values_;
    std::size_t stagedCount_ = 0;
};

/// The magnitude below which a profile is as good as silent: -120 dB.
inline constexpr double kQuietMagnitude = 1e-6;

}  // namespace dsp::denoise
