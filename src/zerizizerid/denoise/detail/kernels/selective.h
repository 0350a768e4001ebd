#pragma once

#include <cstddef>

/// \file
/// Operations that apply only where a test holds, and lists of the elements that pass one, without a branch
/// for each element: a test that noise decides would make such branches unpredictable. A list packs each
/// vector, the elements that pass first. See <kivaccelerate/utility.h> for the rules
/// common to all vector operations.

namespace dsp::denoise::detail {

/// io[i] = io[i] / divisors[i] where tested[i] > level, and io[i] as it is elsewhere, NaN in `tested` too.
void DivideWhereGreater(std::size_t count, const float* tested, float level, const float* divisors,
                        float* io);

/// How FollowDiscountedAboveFloor() makes its targets and moves toward them, all in single precision but the
/// discount, which is taken in double: r = (double)min(measure / full, 1.0f), and the discount is
/// (float)(r * r * scale + offset). A follower keeps `rise` of its old value on the way up and `fall` on the
/// way down.
struct DiscountedFollow {
    float floor;
    float full;
    double scale;
    double offset;
    float rise;
    float fall;
};

/// followers[i] moves toward target = max(rule.floor, values[i]) * discount(measures[i]), as f + (x * ((fall
/// + rise) / 2) + |x| * ((fall - rise) / 2)), where f is the target and x = followers[i] - f. The bits are
/// those of that scalar loop, with max(a, b) = a < b ? b : a and min(a, b) = b < a ? b : a, so a NaN value
/// gives the floor and a NaN measure a NaN discount.
void FollowDiscountedAboveFloor(std::size_t count, const float* values, const float* measures,
                                const DiscountedFollow& rule, float* followers);

/// For each i in order where values[i] > bounds[i] + offset, appends i to `indices` and bounds[i] + offset to
/// `limits`, and returns how many there are. A NaN passes no test. `indices` and `limits` hold `count`
/// elements; those past the returned count are left undefined. Here no array may overlap another.
std::size_t ListAboveOffset(std::size_t count, const double* values, const double* bounds, double offset,
                            std::size_t* indices, double* limits);

}  // namespace dsp::denoise::detail
