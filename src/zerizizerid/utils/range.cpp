/*
 * Compares starts alone, so regions that differ in length or handled still rank as equivalent.
 */
#include <zerizizerid/utils/range.h>

namespace dsp::utils {

bool CompareLowerBound(const Range& a, const Range& b) {
    return a.start < b.start;
}

void ShrinkRangeVector(std::vector<Range>& ranges) {
    while (!ranges.empty() && ranges.back().length == 0) ranges.pop_back();
}

}  // namespace dsp::utils
