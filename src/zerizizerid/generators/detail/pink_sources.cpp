/*
 * Keeps a running sum of random rows, one for each bit of a counter, so that a frame pays just for
 * the rows that change.
 */
#include <zerizizerid/generators/detail/pink_sources.h>

#include <zerizizerid/utils/power_of_two.h>

#include <algorithm>
#include <cassert>
#include <utility>

namespace dsp::noise::detail {

void CounterPink::pinkSetRange(int low, int high, int span, dsp::detail::AdditiveRandom& random) {
    assert(span >= 4);
    rowCount_ = std::min(FloorLog2(span), kMostRows);
    // At least two rows keep this divisor above zero; 16 rows start the counter from 1 to 65534.
    counter_ = random.Next() % ((1 << rowCount_) - 2) + 1;
    rowRange_ = (high - low) / rowCount_;
    sum_ = (low + high) / 2;
    rows_.fill(rowRange_ / 2);
}

int CounterPink::pinkNext(Congruential21& random) {
    const int old = std::exchange(counter_, (counter_ + 1) % (1 << rowCount_));
    for (int row = 0; row < rowCount_; ++row) {
        // Going from 3 to 4 flips bits 0, 1 and 2, which renews three rows.
        if (((old ^ counter_) & (1 << row)) == 0) continue;
        sum_ -= std::exchange(rows_[row], random.lRandom(rowRange_));
        sum_ += rows_[row];
    }
    return sum_;
}

}  // namespace dsp::noise::detail
