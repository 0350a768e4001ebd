/*
 * Finds the next stretch of marked samples by two searches that both stop short of the last mark.
 */
#include <zerizizerid/declick/detail/marks.h>

#include <algorithm>

namespace dsp::declick {

std::optional<Run> NextRun(std::span<const Mark> marks, int from) {
    if (from + 1 >= std::ssize(marks)) return std::nullopt;
    const auto last = marks.end() - 1;
    const auto start = std::find_if(marks.begin() + from, last, [](Mark m) { return m != Mark::kClean; });
    if (start == last) return std::nullopt;
    const auto stop = std::find(start, last, Mark::kClean);
    // With four marks of which only the third is set, the run is 2 to 4.
    const auto end = stop == last ? marks.end() : stop;
    return Run{static_cast<int>(start - marks.begin()), static_cast<int>(end - marks.begin())};
}

}  // namespace dsp::declick
