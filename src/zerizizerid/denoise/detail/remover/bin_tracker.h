#pragma once

#include <zerizizerid/denoise/detail/remover/modulation_analyzer.h>
#include <zerizizerid/denoise/detail/remover/noise_profile.h>

/// The learning half of CNoiseRemover: gathers evidence that a bin carries steady noise, and then moves that
/// bin's profile toward the floor of its level.
///
/// It tracks bins 1 to `binCount` - 1. In the results, element 0 is bin 1. Only construction allocates.
class CNoiseRemoverState {
public:
    struct Tuning {
        int sampleRate = 0;
        int holdFrames = 0;  ///< The evidence that a profile update needs.
        double profileOffsetDb = 0;
        double profileRiseDbPerSec = 0;
        double noisinessLimit = 0;  ///< A bin below it is noise-like.
    };

    explicit CNoiseRemoverState(int binCount);

    /// Keeps all that has been learnt.
    void Tune(const Tuning& tuning);

    /// Takes the frame at sample `position`. Both arrays start at bin 0.
    void ProcessBands(double position, const double* magnitude, const double* levelDb);

    /// Forgets the profile of every bin last updated at `position` or later: its next update takes the
    /// target at once, as a first one does.
    void ForgetLearntSince(double position);

    std::span<const double> NoiseProfile() const { return profile_.Magnitudes(); }

    /// Each bin's noisiness when its profile was last updated.
    std::span<const double> UpdateNoisiness() const { return updateNoisiness_; }

    /// The slowly rising minimum of each bin's stability.
    std::span<const double> StabilityFloor() const { return stabilityFloor_; }

    double NoisinessLimit() const { return tuning_.noisinessLimit; }

    /// The RMS rise of the levels since the last frame, in dB, less the 3.5 that noise alone gives.
    double Flux() const { return flux_; }

    /// Whether more than three profile updates since a band was last above -90 dB have found every band but
    /// one below -120 dB. The first later update with a band above -90 dB starts the learning afresh.
    bool Silent() const { return silent_; }

private:
    using Bins = dsp::denoise::Bins;

    void Restart(const double* levelDb);
    void MeasureFlux(const double* levelDb);
    void ClassifyBands();
    void FollowFloors(const double* levelDb);
    void GatherEvidence(double position);
    void UpdateProfile(std::size_t band, double position);
    double NextProfileDb(std::size_t band, double position) const;
    void WatchForSilence();

    std::size_t bands_;
    Tuning tuning_;
    int toneLimit_ = 0;
    bool resetPending_ = true;
    bool analysed_ = false;
    int quietCount_ = 0;
    double flux_ = 0;
    bool silent_ = false;

    dsp::denoise::ModulationAnalyzer modulation_;
    dsp::denoise::BinLowPass levelLowPass_;
    dsp::denoise::NoiseProfile profile_;
    Bins lastLevelDb_, smoothLevelDb_, floorDb_;
    Bins stability_, stabilityFloor_;
    Bins evidenceRate_;           ///< For each frame; 0 where the bin is not noise-like.
    Bins confidentRiseDbPerSec_;  ///< The rise of a profile that the bin's noisiness and the tuning set.
    Bins noiseEvidence_, toneEvidence_;  ///< With a spare element at either end.
    std::vector<std::size_t> dueBands_;  ///< Those whose profile this frame updates.
    Bins lastUpdateTime_;                ///< 0 for never.
    Bins updateNoisiness_;
};
