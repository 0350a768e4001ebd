#pragma once

#include <kivcore/flags.h>
#include <support/blocks.h>
#include <support/processor.h>

namespace dsp::test {

/// Runs a block through an effect whose Process() takes silence masks, with no channel silent.
template <class Effect>
void ProcessUnmasked(Effect& effect, Block& block) {
    kivcore::utility::ChannelFlags outSilence;
    effect.Process(block.in, block.out, block.frames, {}, outSilence);
}

/// Returns what such an effect writes for `input`, and NaN where it writes nothing.
template <class Effect>
Signal RunMasked(Effect& effect, const Signal& input, kivcore::utility::ChannelFlags silent = {}) {
    return RunInBlocks(input, 512, [&](float** in, float** out, int frames) {
        kivcore::utility::ChannelFlags outSilence;
        effect.Process(in, out, frames, silent, outSilence);
    });
}

}  // namespace dsp::test
