// Packages: libspatialaudio-dev libmysofa1
// Libraries: spatialaudio

#include <support/catalogue.h>

#include <spatialaudio/Ambisonics.h>

#include <stdexcept>

namespace dsp::test {
namespace {

constexpr unsigned kOrder = 3;
// A full-sphere field of order 3 has (3 + 1)² = 16 channels, so this must change together with
// kOrder.
constexpr int kChannels = 16;

/// Turns the field by a moving angle.
class Rotation {
public:
    explicit Rotation(const Format& format) {
        field_.Configure(kOrder, true, format.maxFrames);
        rotator_.Configure(kOrder, true, format.maxFrames, 0);
    }

    void Process(Block& block) {
        for (int c = 0; c < kChannels; ++c) field_.InsertStream(block.in[c], c, block.frames);
        // Adds 0.0175 radians, about one degree, in each block, so a full turn takes some 359
        // blocks. As the angle is new every time, Refresh has to work out the rotation again, and
        // that work is part of the time.
        yaw_ += 0.0175f;
        rotator_.SetOrientation({yaw_, 0.17f, -0.09f});
        rotator_.Refresh();
        // Rotates the field in place, which is why the same field_ is filled before and read
        // after.
        rotator_.Process(&field_, block.frames);
        for (int c = 0; c < kChannels; ++c) field_.ExtractStream(block.out[c], c, block.frames);
    }

private:
    CBFormat field_;
    CAmbisonicProcessor rotator_;
    float yaw_ = 0;
};

/// Renders the field as it comes: the time of the rotation is not counted against the peer.
class Binaural {
public:
    explicit Binaural(const Format& format) {
        unsigned tail = 0;
        field_.Configure(kOrder, true, format.maxFrames);
        // The call demands a variable for the tail length, which is not used further. A false
        // result, as when the responses cannot be loaded, ends construction with an exception.
        if (!renderer_.Configure(kOrder, true, format.sampleRate, format.maxFrames, tail,
                                 "/usr/share/libmysofa/default.sofa"))
            throw std::runtime_error("cannot load the peer's responses");
    }

    void Process(Block& block) {
        for (int c = 0; c < kChannels; ++c) field_.InsertStream(block.in[c], c, block.frames);
        // No frame count is passed, so the renderer works on the block length it was configured
        // with. That is why the entry asks for fixed blocks.
        renderer_.Process(&field_, block.out);
    }

private:
    CBFormat field_;
    CAmbisonicBinauralizer renderer_;
};

const Catalogued kRotation = Entry<Rotation>{
    .name = "libspatialaudio/rotation",
    .limits = {.channels = {kChannels}, .fixedBlocks = true},
};

const Catalogued kBinaural = Entry<Binaural>{
    .name = "libspatialaudio/binaural",
    .limits = {.channels = {kChannels}, .fixedBlocks = true},
    .output = {.channels = [](const Format&) { return 2; }},
};

}  // namespace
}  // namespace dsp::test
