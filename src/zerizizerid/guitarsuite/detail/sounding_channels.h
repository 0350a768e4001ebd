#pragma once

#include <kivcore/flags.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <cstddef>

namespace dsp::guitarsuite::detail {

/// Writes 0 over every bad sample of the first `count` channels that are not marked in `silent`, so that the
/// effects, which all work in place on the host's output, take it as silence.
inline void SilenceBadSamples(float* const* channels, std::size_t count, unsigned frames,
                              kivcore::utility::ChannelFlags silent) {
    for (std::size_t channel = 0; channel < count; ++channel)
        if (!silent.Test(channel)) dsp::detail::SilenceBadSamples({channels[channel], frames});
}

}  // namespace dsp::guitarsuite::detail
