// Packages: libebur128-dev
// Libraries: ebur128

#include <support/catalogue.h>

#include <ebur128.h>

namespace dsp::test {
namespace {

/// Takes only interleaved frames.
template <int kMode>
class Ebur128Host {
public:
    explicit Ebur128Host(const Format& format)
        : state_(ebur128_init(format.channels, format.sampleRate, kMode)),
          frames_(static_cast<std::size_t>(format.channels) * format.maxFrames) {}

    void Process(Block& block) {
        // Sample i of channel c goes to i * channels + c: in stereo, frame 3 of channel 1 lands at
        // index 7.
        for (int c = 0; c < block.channels; ++c)
            for (int i = 0; i < block.frames; ++i) frames_[i * block.channels + c] = block.in[c][i];
        ebur128_add_frames_float(state_.get(), frames_.data(), block.frames);
    }

private:
    struct Destroy {
        // ebur128_destroy takes the address of a pointer and sets that pointer to null; the
        // by-value parameter gives it a copy to clear.
        void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
    };

    std::unique_ptr<ebur128_state, Destroy> state_;
    std::vector<float> frames_;
};

// The mode is fixed at compile time, so each one makes a separate host type that does only the
// work of its own measurement.
const Catalogued kIntegrated =
    Entry<Ebur128Host<EBUR128_MODE_I>>{.name = "libebur128/Integrated", .kind = Kind::kAnalyzer};

const Catalogued kTruePeak =
    Entry<Ebur128Host<EBUR128_MODE_TRUE_PEAK>>{.name = "libebur128/TruePeak", .kind = Kind::kAnalyzer};

}  // namespace
}  // namespace dsp::test
