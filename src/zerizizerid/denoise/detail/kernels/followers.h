#pragma once

#include <cstddef>

/// \file
/// Values that follow targets, one speed up and another down, fused with what feeds them, so that an
/// array is walked once for all of it. Each gives the bits of the scalar steps it names, in their order.
/// See <kivaccelerate/utility.h> for the rules common to all vector operations.

namespace dsp::denoise::detail {

/// The part of the old value that stays, on the way up and on the way down. A value moves toward target t
/// as t + (x * ((fall + rise) / 2) + |x| * ((fall - rise) / 2)), where x = value - t.
struct Retentions {
    double rise;
    double fall;
};

/// A first-order low pass and a follower of its output: s = in[i] - a1 * state[i]; out[i] = b0 * s + b1 *
/// the old state[i]; state[i] = s; then followers[i] moves toward out[i].
void LowPassAndFollow(std::size_t count, const double* in, double* state, double* out, double b0, double b1,
                      double a1, Retentions retentions, double* followers);

/// values[i] moves toward targets[i], or toward itself where targets[i] is 0.
void FollowNonZero(std::size_t count, const double* targets, double* values, Retentions retentions);

}  // namespace dsp::denoise::detail
