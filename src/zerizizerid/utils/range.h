#pragma once

#include <kivcore/export.h>

#include <cstdint>
#include <vector>

namespace dsp::utils {

/// A region of a clip that an analyser found: a click, a clipped run or a silence.
struct Range {
    std::int64_t start = 0;     ///< First sample.
    std::uint32_t length = 0;   ///< In samples.
    std::uint32_t handled = 0;  ///< 0 as found; 1 once a repair process has dealt with it.

    bool operator==(const Range&) const = default;
};

/// Orders regions by their start: the predicate for sorting and searching every list of them.
ZERIZIZERID_API bool CompareLowerBound(const Range& a, const Range& b);

/// Drops the empty regions at the end of the list. Empty regions further up stay.
ZERIZIZERID_API void ShrinkRangeVector(std::vector<Range>& ranges);

}  // namespace dsp::utils
