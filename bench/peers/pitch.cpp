// Packages: librubberband-dev libsoundtouch-dev
// Libraries: rubberband SoundTouch

#include <support/catalogue.h>

#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <vector>

namespace dsp::test {
namespace {

using RubberBand::RubberBandStretcher;

// The factor on the frequency: 1.25 is a little under four semitones up.
constexpr double kRatio = 1.25;

// The time ratio is 1 and only the pitch scale is raised, so over a long stream about as many
// frames come out as go in, though not block by block.
struct PlanarShifter {
    explicit PlanarShifter(const Format& format)
        : shifter(format.sampleRate, format.channels,
                  RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionProcessRealTime, 1,
                  kRatio) {}

    void Process(Block& block) {
        shifter.process(block.in, block.frames, false);
        block.produced =
            static_cast<int>(shifter.retrieve(block.out, std::clamp(shifter.available(), 0, block.capacity)));
    }

    RubberBandStretcher shifter;
};

struct InterleavedShifter {
    // Holds two blocks of interleaved frames, because one call may hand back more than it was
    // given when earlier output has piled up.
    explicit InterleavedShifter(const Format& format) : frames(2 * format.maxFrames * format.channels) {
        shifter.setSampleRate(format.sampleRate);
        shifter.setChannels(format.channels);
        shifter.setPitch(kRatio);
    }

    void Process(Block& block) {
        const int channels = block.channels;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < block.frames; ++i) frames[i * channels + c] = block.in[c][i];
        shifter.putSamples(frames.data(), block.frames);
        // The buffer serves both ways: putSamples has already copied the input into SoundTouch's
        // own queue, so the output may overwrite it. At most twice the block's frames are taken,
        // which is what the buffer holds for a full block; the rest waits in the queue.
        block.produced = static_cast<int>(shifter.receiveSamples(frames.data(), 2 * block.frames));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < block.produced; ++i) block.out[c][i] = frames[i * channels + c];
    }

    soundtouch::SoundTouch shifter;
    std::vector<float> frames;
};

const Catalogued kPlanar = Entry<PlanarShifter>{.name = "rubberband/R2/pitch", .kind = Kind::kRateChanger};
const Catalogued kInterleaved =
    Entry<InterleavedShifter>{.name = "soundtouch/pitch", .kind = Kind::kRateChanger};

}  // namespace
}  // namespace dsp::test
