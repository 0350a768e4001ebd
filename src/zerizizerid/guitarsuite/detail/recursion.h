#pragma once

#include <kivaccelerate/denormal_guard.h>
#include <kivcore/flags.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace dsp::guitarsuite::detail {

template <std::size_t Lanes, class State, class Step>
void RunSideBySide(const std::array<std::size_t, Lanes>& picked, std::vector<State>& states, unsigned frames,
                   float* const* channels, Step step) {
    std::array<State, Lanes> local;
    for (std::size_t lane = 0; lane < Lanes; ++lane) local[lane] = states[picked[lane]];
    for (unsigned i = 0; i < frames; ++i) {
        for (std::size_t lane = 0; lane < Lanes; ++lane) {
            float& sample = channels[picked[lane]][i];
            sample = static_cast<float>(step(local[lane], sample));
            // A state that has overflowed starts again from rest, and leaves nothing behind.
            if (!std::isfinite(sample)) local[lane] = State{};
        }
    }
    for (std::size_t lane = 0; lane < Lanes; ++lane) states[picked[lane]] = local[lane];
}

/// Replaces each sample of each channel that is not silent by `step(state of the channel, sample)`.
/// A recursive filter mostly waits for its own last result, so the channels run two at a time. A step whose
/// result is not a finite float starts its state again from the default.
template <class State, class Step>
void RunRecursion(std::vector<State>& states, unsigned frames, float* const* channels,
                  kivcore::utility::ChannelFlags silent, Step step) {
    const kivaccelerate::DenormalGuard guard;
    std::array<std::size_t, 2> pair{};
    std::size_t waiting = 0;
    for (std::size_t channel = 0; channel < states.size(); ++channel) {
        if (silent.Test(channel)) continue;
        pair[waiting++] = channel;
        if (waiting < pair.size()) continue;
        RunSideBySide(pair, states, frames, channels, step);
        waiting = 0;
    }
    if (waiting != 0) RunSideBySide(std::array{pair[0]}, states, frames, channels, step);
}

}  // namespace dsp::guitarsuite::detail
