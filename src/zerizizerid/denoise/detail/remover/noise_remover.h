#pragma once

#include <memory>

struct CNoiseRemoverParams {
    float thresholdOffsetDb = -1;   ///< Raises the noise profile.
    float reductionDb = 24;         ///< The depth of the plateau on which noise ends up.
    float releaseMs = 10;           ///< The time for the reference envelope to fall by 60 dB.
    float marginDb = 14;            ///< How far below the profile the gain reaches its floor; at least 0.5.
    float sensitivity = 12;         ///< Each step of 10 doubles the noisiness that still counts as noise.
    float profileRiseDbPerSec = 1;  ///< Always replaced by 2 + `strength` / 5.
    float strength = 30;  ///< In percent: raises the profile, the sensitivity and the greatest depth.
    float reserved = 0;
    float deviationWidthHz = 270;  ///< How far a signal slows the fall of its neighbours' gains; 0 is off.
    bool transientBoost = true;    ///< Opens the gains when the whole spectrum jumps.
};

/// Learns the noise of one channel from its short-time spectra, and gives a gain for each bin.
///
/// Call SetParameters() and Init(), then Process() for each frame. Parameters may change between frames
/// without losing what has been learnt. The gains are 1 until there is signal, and again after a long
/// silence. Only Init() allocates. One thread at a time.
class CNoiseRemover {
public:
    /// For a transform of 2 * `halfSize` points every `hop` samples. `halfSize` is at least 2, `hop` at
    /// least 1.
    CNoiseRemover(int halfSize, int sampleRate, int hop);
    virtual ~CNoiseRemover();

    void SetParameters(const CNoiseRemoverParams* block);
    void GetParameters(CNoiseRemoverParams* block) const;

    /// Forgets everything but the parameters.
    void Init();

    /// Every array has `halfSize` + 1 entries; the first and last of `gains` are not written. `referenceDb`
    /// holds the levels that are held against the profile: `levelDb` itself, or an earlier frame's.
    void Process(const double* magnitude, const double* levelDb, double* gains, const double* referenceDb);

    /// In samples: the position of the next frame.
    double Position() const { return position_; }

    /// Forgets the profile of every bin last updated at `position` or later, to learn it afresh.
    void ForgetLearntSince(double position);

private:
    struct Stages;

    void Derive();
    bool HasSignal(const double* levelDb) const;
    void ProcessBands(const double* magnitude, const double* levelDb);
    void Learn(const double* magnitude, const double* levelDb);
    void ComputeGains(const double* levelDb, double* gains, const double* referenceDb);
    void SpreadProfile();
    void DecayBoost();

    int halfSize_;
    int sampleRate_;
    int hop_;
    CNoiseRemoverParams params_;  ///< With the effects of `strength` folded in.
    bool active_ = false;
    bool firstFrame_ = true;
    double position_ = 0;
    double boostDb_ = 0;
    std::unique_ptr<Stages> stages_;  ///< Null until Init().
};
