#pragma once

#include <zerizizerid/fft/lfft.h>

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace dsp::phase {

/// The latest N samples of both channels.
using FramePair = std::array<std::vector<double>, 2>;

/// Compares two frames bin by bin. Bins 1 to N/2 - 1 are filled.
class CrossSpectrum {
public:
    enum class Outcome { kMeasured, kSilent, kUndefined };

    void Init(int frameLength);

    /// Each frame is first moved later by its offset, with zeros entering.
    Outcome Measure(const FramePair& frames, const std::array<long long, 2>& offsets);

    /// The phase of the first channel less that of the second, within half a turn.
    std::span<const double> PhaseDifferences() const { return phaseDifferences_; }

    /// Those of the louder channel, scaled by 4/N; never 0.
    std::span<const double> Magnitudes() const { return magnitudes_; }

    /// By how many percent the first channel falls short of the second (negative: the second of the first),
    /// averaged by power.
    double Balance() const { return balance_; }

private:
    /// Working data whose copies make their own.
    struct Transform {
        Transform() = default;
        explicit Transform(int length)
            : size(length), data(length > 0 ? CreateFFTWorkingData_D(length) : nullptr) {}
        Transform(const Transform& other) : Transform(other.size) {}
        Transform& operator=(const Transform& other) { return *this = Transform(other.size); }
        Transform& operator=(Transform&&) = default;

        int size = 0;
        std::unique_ptr<FFTWORKINGDATA> data;
    };

    void BuildAnalysisWindow(int length);

    /// Returns the RMS of what it wrote.
    double WindowData(const std::vector<double>& frame, long long offset,
                      std::vector<double>& windowed) const;
    void SeparateChannels();
    bool ComparePhases();
    void CompareMagnitudes();

    struct Bins {
        std::vector<double> re, im, magnitude, phase;
    };

    Transform transform_;
    std::vector<double> window_;
    FramePair windowed_;
    std::vector<double> jointRe_, jointIm_;
    std::array<Bins, 2> channels_;
    std::vector<double> phaseDifferences_, magnitudes_;
    double balance_ = 0;
};

}  // namespace dsp::phase
