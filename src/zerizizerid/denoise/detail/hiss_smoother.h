#pragma once

#include <span>
#include <vector>

namespace dsp::nohiss {

/// The bins below this are neither measured nor reduced.
inline constexpr int kFirstHissBin = 3;

/// Smooths one channel's magnitudes over frequency and time: quick to rise, slow to fall.
template <class T>
class HissSmoother {
public:
    explicit HissSmoother(int bins) : store_(bins + kReach) {}

    /// Takes one frame and returns the smoothed magnitudes. The first frame of a run replaces all that was
    /// there. `release` is the share of its value that a falling bin keeps.
    std::span<const T> Process(std::span<const T> magnitudes, T release, bool firstFrame) {
        // In place on purpose: the neighbours below a bin are of this frame, those above it of the last.
        for (std::size_t bin = kFirstHissBin; bin < magnitudes.size(); ++bin)
            store_[bin] = firstFrame ? magnitudes[bin] : Follow(&store_[bin], magnitudes[bin], release);
        return {store_.data(), magnitudes.size()};
    }

private:
    static constexpr int kReach = 2;
    static constexpr T kOwnWeight = 0.4f;
    static constexpr T kNearWeight = 0.2f;
    static constexpr T kFarWeight = 0.1f;
    static constexpr T kRiseWeight = static_cast<T>(0.92);
    static constexpr T kRiseRetention = static_cast<T>(0.08);

    static T Follow(const T* bin, T magnitude, T release) {
        const T estimate =
            kFarWeight * (bin[-2] + bin[2]) + kNearWeight * (bin[-1] + bin[1]) + kOwnWeight * magnitude;
        return estimate > *bin ? kRiseWeight * estimate + kRiseRetention * *bin
                               : release * *bin + (1 - release) * estimate;
    }

    std::vector<T> store_;
};

}  // namespace dsp::nohiss
