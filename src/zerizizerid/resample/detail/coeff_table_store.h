#pragma once

#include <kivaccelerate/aligned_vector.h>

#include <cstddef>
#include <memory>

namespace dsp {

/// What tells one table of phase rows from another in the cache.
struct CoeffTableKey {
    int sourceRate = 0;  ///< Truncated to whole hertz.
    int destRate = 0;    ///< Truncated to whole hertz.
    int phases = 0;
    int order = 0;  ///< Taps per row; odd.
    double nyquistShift = 0;
    double noiseFloorDb = 0;

    bool Matches(const CoeffTableKey& other) const;
};

/// The windowed-sinc rows of a Resample, one per phase. Never written after construction, so any number of
/// threads may share one.
class CoeffTableStore {
public:
    /// `cutoffScale` is the distance between the sinc's zero crossings, in input samples.
    CoeffTableStore(const CoeffTableKey& key, double cutoffScale);

    const CoeffTableKey& Key() const { return key_; }
    const double* Row(int phase) const { return taps_.data() + static_cast<std::size_t>(phase) * stride_; }

private:
    void BuildTable(int order, double phase, double scale, double* row) const;

    CoeffTableKey key_;
    std::size_t stride_;
    double kaiserBeta_;
    double kaiserPeak_;
    kivaccelerate::AlignedVector<double> taps_;
};

namespace detail {

/// The process-wide cache holds this many of the most recently built tables.
inline constexpr std::size_t kCachedTables = 64;

/// The newest cached table that matches, or null. Being found does not renew a table's place.
std::shared_ptr<const CoeffTableStore> FindInCache(const CoeffTableKey& key);

/// Inserts a table as the newest and drops the oldest.
void AddToCache(std::shared_ptr<const CoeffTableStore> table);

}  // namespace detail
}  // namespace dsp
