#pragma once

#include <kivcore/flags.h>
#include <kivmediatypes/channel_layout.h>
#include <support/blocks.h>

#include <utility>

namespace dsp::test {

inline kivmediatypes::AudioChannelLayout Channels(std::size_t count) {
    return kivmediatypes::AudioChannelLayout(count, kivmediatypes::AudioChannelDescription::kCenter);
}

template <class Effect>
Signal Play(Effect& effect, Signal signal, kivcore::utility::ChannelFlags silent = {},
            int blockFrames = 700) {
    return RunInPlace(std::move(signal), blockFrames,
                      [&](float** channels, int frames) { effect.ProcessInPlace(frames, channels, silent); });
}

}  // namespace dsp::test
