// Packages: libsoundtouch-dev
// Libraries: SoundTouch

#include <support/catalogue.h>

#include <soundtouch/SoundTouch.h>

#include <vector>

namespace dsp::test {
namespace {

// The factor on the duration, not on the tempo.
constexpr double kStretch = 1.25;

class TempoChanger {
public:
    explicit TempoChanger(const Format& format) : interleaved_(2 * format.maxFrames * format.channels) {
        changer_.setSampleRate(format.sampleRate);
        changer_.setChannels(format.channels);
        // Tempo is the inverse of stretch: 1 / 1.25 = 0.8 of the speed, so 512 frames in give
        // about 640 out.
        changer_.setTempo(1 / kStretch);
    }

    void Process(Block& block) {
        for (int channel = 0; channel < block.channels; ++channel) {
            for (int frame = 0; frame < block.frames; ++frame)
                interleaved_[frame * block.channels + channel] = block.in[channel][frame];
        }
        // Copies the frames into SoundTouch's queue, which frees the buffer for the output that
        // the next call writes into it.
        changer_.putSamples(interleaved_.data(), block.frames);
        // SoundTouch works in longer stretches than a block, so this may give nothing for some
        // blocks and a burst for another. What exceeds twice the block's frames stays queued for
        // later calls.
        block.produced = static_cast<int>(changer_.receiveSamples(interleaved_.data(), 2 * block.frames));
        for (int channel = 0; channel < block.channels; ++channel) {
            for (int frame = 0; frame < block.produced; ++frame)
                block.out[channel][frame] = interleaved_[frame * block.channels + channel];
        }
    }

private:
    soundtouch::SoundTouch changer_;
    std::vector<float> interleaved_;
};

const Catalogued kTempo = Entry<TempoChanger>{
    .name = "soundtouch/tempo",
    .kind = Kind::kRateChanger,
    .output = {.framesPerInput = kStretch},
};

}  // namespace
}  // namespace dsp::test
