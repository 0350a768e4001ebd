// Packages: libsamplerate0-dev libsoxr-dev
// Libraries: samplerate soxr

#include <support/catalogue.h>

#include <samplerate.h>
#include <soxr.h>

namespace dsp::test {
namespace {

// About 1.088, so 512 frames become 557.3 on average and the count produced differs from block to
// block.
constexpr double kUpward = 48000.0 / 44100;

/// Takes interleaved frames, at which it is faster than with one converter for each channel.
class SincBest {
public:
    explicit SincBest(const Format& format)
        : state_(src_new(SRC_SINC_BEST_QUALITY, format.channels, nullptr), src_delete),
          in_(static_cast<std::size_t>(format.channels) * format.maxFrames),
          out_(2 * in_.size()) {}

    void Process(Block& block) {
        for (int c = 0; c < block.channels; ++c)
            for (int i = 0; i < block.frames; ++i) in_[i * block.channels + c] = block.in[c][i];

        // Zeroing the struct leaves end_of_input at 0, which tells the converter that more blocks
        // follow, so it keeps its history between calls.
        SRC_DATA data{};
        data.data_in = in_.data();
        data.data_out = out_.data();
        data.input_frames = block.frames;
        // The limit is in frames for each channel: with 512 stereo frames, out_ has 2048 floats,
        // which is room for 1024 frames.
        data.output_frames = static_cast<int>(out_.size()) / block.channels;
        data.src_ratio = kUpward;
        src_process(state_.get(), &data);

        // Can be less than the ratio suggests, above all at the start, since the sinc filter needs
        // input ahead of the frame it computes.
        block.produced = static_cast<int>(data.output_frames_gen);
        for (int c = 0; c < block.channels; ++c)
            for (int i = 0; i < block.produced; ++i) block.out[c][i] = out_[i * block.channels + c];
    }

private:
    std::unique_ptr<SRC_STATE, decltype(&src_delete)> state_;
    std::vector<float> in_;
    std::vector<float> out_;
};

class VeryHighQuality {
public:
    explicit VeryHighQuality(const Format& format) {
        // The _S formats keep each channel in an array of its own, so the block's channel pointers
        // are passed on without interleaving.
        const soxr_io_spec_t planar = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
        // One thread keeps the resampler from spreading its channels over several cores.
        const soxr_runtime_spec_t oneThread = soxr_runtime_spec(1);
        state_.reset(soxr_create(format.sampleRate, format.sampleRate * kUpward, format.channels, nullptr,
                                 &planar, &quality, &oneThread));
    }

    void Process(Block& block) {
        std::size_t produced = 0;
        // The output is bounded by the block's capacity, and the number of frames written comes
        // back in the last argument.
        soxr_process(state_.get(), block.in, block.frames, nullptr, block.out, block.capacity, &produced);
        block.produced = static_cast<int>(produced);
    }

private:
    // Starts empty but with its deleter in place, because the specifications have to be built in
    // the constructor's body before soxr_create can run.
    std::unique_ptr<soxr, decltype(&soxr_delete)> state_{nullptr, soxr_delete};
};

const Catalogued kSincBest = Entry<SincBest>{
    .name = "libsamplerate/SincBest",
    .kind = Kind::kRateChanger,
    .output = {.framesPerInput = kUpward},
};

const Catalogued kVeryHighQuality = Entry<VeryHighQuality>{
    .name = "soxr/VeryHighQuality",
    .kind = Kind::kRateChanger,
    .output = {.framesPerInput = kUpward},
};

}  // namespace
}  // namespace dsp::test
