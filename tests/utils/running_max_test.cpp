/*
 * Compares a running maximum, value by value, with a full search of a deque that holds the same
 * window.
 */
#include <zerizizerid/utils/detail/running_max.h>

#include <support/signals.h>

#include <gtest/gtest.h>

#include <deque>

namespace dsp::test {
namespace {

TEST(RunningMax, MatchesASearchOfTheWindow) {
    const Samples input = Concatenated({Ramp(300, -1, -1), Noise(9000), Ramp(300)});
    RunningMax<float> running;
    for (const float initial : {0.0f, -5.0f}) {
        for (const std::size_t size : {65, 0, 1, 2, 3, 16}) {
            // The object is reused, so Init has to clear what the previous size and signal left
            // behind.
            running.Init(size, initial);
            // A size of 0 behaves as 1.
            std::deque<float> window(std::max<std::size_t>(size, 1), initial);
            for (const float value : input) {
                window.pop_front();
                window.push_back(value);
                ASSERT_EQ(running.Push(value), std::ranges::max(window)) << "size " << size;
            }
        }
    }
}

}  // namespace
}  // namespace dsp::test
