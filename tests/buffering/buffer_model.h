/*
 * Supplies a reference model for buffers with silence marks, shared by the buffer and view tests.
 * Scramble() puts a buffer into a state where ignored marks become audible, ApplyRandomOperation()
 * changes it and computes the expected result on plain vectors, and Heard() turns the real buffer
 * into the same form for comparison.
 */
#pragma once

#include <support/random.h>
#include <support/samples.h>
#include <zerizizerid/buffering/audio_buffer.h>

#include <algorithm>
#include <vector>

namespace dsp::test {

/// What a buffer stands for: its use size, with silent channels as zeros.
inline std::vector<Samples> Heard(const AudioBuffer& buffer) {
    // Channels start as zeros and only unmarked ones are copied over, so memory behind a mark
    // never gets into the result.
    std::vector<Samples> channels(buffer.GetNumChannels(), Samples(buffer.GetBufferSize()));
    for (unsigned channel = 0; channel < channels.size(); ++channel)
        if (!buffer.IsChannelZero(channel))
            std::copy_n(buffer[channel], buffer.GetBufferSize(), channels[channel].begin());
    return channels;
}

/// Non-zero samples up to the capacity, and a third of the channels marked silent in front of them.
inline AudioBuffer& Scramble(AudioBuffer& buffer, Random& random) {
    buffer.SetNonZero();
    for (unsigned channel = 0; channel < buffer.GetNumChannels(); ++channel) {
        // Filling goes past the use size, so reading too far also finds non-zero samples. Whole
        // numbers below 1000 stay exact in float when added or multiplied by the gains used here,
        // which lets tests compare with equality.
        std::generate_n(buffer[channel], buffer.GetCapacity(),
                        [&] { return static_cast<float>(random.Integer(1, 999)); });
        if (random.Chance(1. / 3)) buffer.SetChannelZero(channel);
    }
    return buffer;
}

/// Runs one random operation on `buffer`, and returns what it should then stand for.
inline std::vector<Samples> ApplyRandomOperation(AudioBuffer& buffer, Random& random) {
    const unsigned size = buffer.GetBufferSize();
    // The source is 3 frames longer than the buffer and has its own channel count. Frame counts
    // may therefore pass the buffer's end, and channel 4 does not exist in the source, so cutting
    // off and missing channels are exercised too.
    AudioBuffer src(random.Integer(1, 4), size + 3);
    const std::vector<Samples> in = Heard(Scramble(src, random));
    const unsigned frames = random.Integer(0, size + 3);
    const unsigned from = random.Integer(0, 4);
    const unsigned to = random.Integer(0, 4);
    const unsigned picked = random.Integer(0, 15);
    // One of -0.5, 0, 0.5 and 1.
    const float gain = 0.5f * random.Integer(-1, 2);

    const std::vector<Samples> old = Heard(buffer);
    // A missing channel reads as zeros.
    const auto at = [](const std::vector<Samples>& audio, unsigned c, unsigned i) {
        return c < audio.size() ? audio[c][i] : 0.0f;
    };
    // Starts from the contents before the operation, so sample() must refer to old and in, not to
    // the changed buffer.
    const auto expect = [&](auto sample) {
        std::vector<Samples> want = old;
        for (unsigned c = 0; c < want.size(); ++c)
            for (unsigned i = 0; i < size; ++i) want[c][i] = sample(c, i);
        return want;
    };

    switch (random.Integer(0, 11)) {
        case 0: buffer.Zero(); return expect([](unsigned, unsigned) { return 0.0f; });
        case 1:
            buffer.ZeroChannel(to, frames);
            return expect([&](unsigned c, unsigned i) { return c == to && i < frames ? 0 : old[c][i]; });
        case 2: buffer *= gain; return expect([&](unsigned c, unsigned i) { return old[c][i] * gain; });
        case 3: buffer.Reverse(); return expect([&](unsigned c, unsigned i) { return old[c][size - 1 - i]; });
        case 4:
            src.SetUseSize(frames);
            buffer.CopyFrom(src);
            return expect([&](unsigned c, unsigned i) {
                // A source that is silent throughout silences the whole buffer, even past its
                // shortened length; otherwise the later frames keep their old samples.
                return i < frames || src.IsZero() ? at(in, c, i) : old[c][i];
            });
        case 5:
            buffer.CopyFrom(src, from, frames);
            // The second argument shifts nothing here: frame i comes from frame i of the source
            // for every value of from.
            return expect([&](unsigned c, unsigned i) { return i < frames ? at(in, c, i) : old[c][i]; });
        case 6:
            buffer.CopyCertainChannelsFrom(src, frames, picked);
            return expect([&](unsigned c, unsigned i) {
                // Channels left out are zeroed over the copied range, not kept. With picked = 5,
                // channels 0 and 2 are copied and channels 1 and 3 get zeros in the first frames.
                return i < frames ? (picked >> c & 1) * at(in, c, i) : old[c][i];
            });
        case 7:
            buffer.CopyFromScale(src, gain);
            return expect([&](unsigned c, unsigned i) { return at(in, c, i) * gain; });
        case 8:
            buffer.CopyChannel(from, to);
            // A missing source channel zeroes the target, and a missing target changes nothing.
            return expect([&](unsigned c, unsigned i) { return at(old, c == to ? from : c, i); });
        case 9:
            buffer.CopyChannel(src, from, to);
            return expect([&](unsigned c, unsigned i) { return c == to ? at(in, from, i) : old[c][i]; });
        case 10:
            buffer.Mix(src);
            return expect([&](unsigned c, unsigned i) { return old[c][i] + at(in, c, i); });
        default: buffer.ZeroBuffers(); return expect([](unsigned, unsigned) { return 0.0f; });
    }
}

}  // namespace dsp::test
