#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/fft/internal/float_fft.h>
#include <zerizizerid/stretch/dezido/detail/pitch/harmonic_refiner.h>
#include <zerizizerid/stretch/dezido/detail/pitch/lag_peaks.h>
#include <zerizizerid/stretch/dezido/detail/pitch/pitch_candidate.h>
#include <zerizizerid/stretch/dezido/detail/pitch/whitened_autocorrelation.h>

#include <optional>
#include <span>
#include <vector>

namespace dsp::stretch::dezido {

/// Where to look for a pitch, and how.
struct PitchQuery {
    /// Rings of `ringLength` (at least 1) samples. The sum of the first two channels is analysed.
    const float* const* data = nullptr;
    unsigned channels = 1;
    unsigned ringLength = 0;

    /// The index of the frame's centre. The frame reaches Pitch::GetWindowLength() / 2 to each side.
    unsigned centre = 0;

    /// Whether the data is circular. If not, its first and last samples repeat outside it.
    bool wrap = false;

    /// The number of steps (at least 1) in which PitchEstimate::level grades the confidence.
    unsigned levels = 1;

    /// In place of the limits given to Pitch::Init(): from 3 up to its longest lag.
    std::optional<unsigned> minLag = {};
    std::optional<unsigned> maxLag = {};
};

struct PitchEstimate {
    /// In samples, and always finite. Silence gives the shortest lag. A correction to a third of the period
    /// may end below that lag; with a shortest lag under 5 it can even reach 0.
    float period;

    /// The period as a whole number of samples.
    unsigned lag;

    /// From 0 (no clear period) to the query's levels - 1.
    unsigned level;

    /// Of the unwindowed frame.
    float rms;
};

/// Estimates the fundamental period around a position in a ring of input, from its autocorrelation.
///
/// Call Init(), then one of the two detectors (the same one throughout) for each frame. Only Init()
/// allocates. One thread at a time.
class Pitch {
public:
    /// Searches periods from `minLag` (at least 3) to `maxLag` samples. `hop` (at least 1), the usual
    /// distance between frames, makes the median of the candidate lists span 80 ms. Starts afresh.
    void Init(float sampleRate, unsigned minLag, unsigned maxLag, unsigned hop);

    /// Makes the next frame a first one, which gets no octave corrections. The median keeps its history.
    void Reset();

    /// Whether DetectPitch() sharpens its periods with the frequencies of their harmonics. Off at first;
    /// Init() leaves it alone.
    void SetHarmonicRefine(bool on) { harmonicRefine_ = on; }

    /// The strongest period in the whitened autocorrelation.
    ///
    /// `candidates`, which needs harmonic refinement, is empty or has at least two records. All but the last
    /// receive the strongest periods in turn, though the weakest may give way to the octave above the first.
    /// The last receives the median of the recent first candidates.
    PitchEstimate DetectPitch(const PitchQuery& query, std::span<PitchCandidate> candidates = {});

    /// A simpler detector on the plain autocorrelation, smoothed over 10 ms; `hop` samples have passed since
    /// the previous frame. Its octave correction leans on the last lag that it was told to remember.
    PitchEstimate DetectPitchSmoothed(const PitchQuery& query, unsigned hop, bool rememberLag = true);

    float GetSampleRate() const { return sampleRate_; }

    /// The samples behind the autocorrelation (2.5 times the longest lag), those behind the harmonic
    /// refinement (a power of two, at most 140 ms), and the larger of the two, with refinement or without.
    unsigned GetFrameLength() const { return static_cast<unsigned>(hannWindow_.size()); }
    unsigned GetSmallSize() const { return static_cast<unsigned>(refiner_.GetSize()); }
    unsigned GetWindowLength() const { return std::max(GetFrameLength(), GetSmallSize()); }

    /// The GetSmallSize() / 2 + 1 bins of the last frame that was refined.
    std::span<const kivaccelerate::Complex_Float> GetSmallSpectrum() const { return refiner_.GetSpectrum(); }

private:
    using Floats = kivaccelerate::AlignedVector<float>;

    void InitAutocorrelation(unsigned frameLength);
    LagRange LagsFor(const PitchQuery& query) const;
    float LoadFrame(const PitchQuery& query);
    std::span<const float> FramePower();
    float RmsOf(float frameEnergy) const;
    void Autocorrelate(float frameEnergy);
    void AnalyzeHarmonics(const PitchQuery& query);
    void ListCandidates(const LagPeak& strongest, LagPeakFinder& peaks, std::span<PitchCandidate> candidates);
    float PushToMedian(float hz);
    void WeighByHarmonics(std::span<PitchCandidate> candidates) const;
    int SmoothedLag(LagRange lags) const;

    float sampleRate_ = 0;
    LagRange lags_;
    bool harmonicRefine_ = false;

    FloatFFT fft_;
    WhitenedAutocorrelation autocorrelation_;
    HarmonicRefiner refiner_;
    Floats hannWindow_;
    Floats lagRamp_;  ///< Favours short periods.
    Floats frame_;
    Floats spectrum_;
    Floats power_;

    Floats acf_;
    bool firstFrame_ = true;
    int lastLag_ = 0;
    std::vector<float> historyHz_;
    std::vector<float> sortScratch_;
};

}  // namespace dsp::stretch::dezido
