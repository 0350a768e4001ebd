/*
 * Describes rate converters and fractional-position readers for the tests. Bank holds the
 * converters that work on one channel each and restarts them through the Start overload for their
 * type, while ResampleInt takes all channels at once and is driven directly. FractionalDelay
 * writes each block into one ring per channel, then has its reader play the rings back a fixed
 * 20.25 frames behind the write position.
 */
#include <support/catalogue.h>
#include <zerizizerid/resample/interpolator.h>
#include <zerizizerid/resample/linear_resample.h>
#include <zerizizerid/resample/resample.h>
#include <zerizizerid/resample/resample_int.h>
#include <zerizizerid/resample/resampler.h>

#include <algorithm>

namespace dsp::test {
namespace {

// About 1.0884 output frames for each input frame, so 441 frames in make 480 out. It is a ratio
// and not a rate: a 48000 Hz stream goes to about 52245 Hz.
constexpr double kUpward = 48000.0 / 44100;

// Serves both the first start and every later reset, so it takes the converter down before it sets
// the rates and initialises it again.
void Start(Resample& converter, float inputRate, float outputRate) {
    converter.Deinitialize(false);
    converter.SetSampleRates(inputRate, outputRate, false);
    converter.Initialize();
}

// Assigning a new converter drops the old one's state and options together, so SetEatLatency has
// to be called again after it.
void Start(LinearResample& converter, float inputRate, float outputRate) {
    converter = LinearResample(inputRate, outputRate);
    converter.SetEatLatency(false);
}

/// One converter for each channel, from the stream's rate to kUpward times that.
template <class Converter>
struct Bank {
    explicit Bank(const Format& format) : converters(format.channels), rate(format.FloatRate()) { Reset(); }

    void Reset() {
        for (Converter& converter : converters)
            Start(converter, static_cast<float>(rate), static_cast<float>(rate * kUpward));
    }

    void Process(Block& block) {
        // Each channel overwrites produced and the last count stands. That is enough because the
        // converters share their rates, are restarted together and get equally many frames.
        for (int c = 0; c < block.channels; ++c)
            block.produced = converters[c].Process(block.in[c], block.out[c], block.frames);
    }

    // The first converter answers for all of them, as they are set up alike; a bank without
    // channels has none to ask and reports 0.
    int GetLatency() const { return converters.empty() ? 0 : converters[0].GetLatency(); }

    std::vector<Converter> converters;
    double rate;
};

const Catalogued kResample = Entry<Bank<Resample>>{
    .name = "resample/Resample",
    .kind = Kind::kRateChanger,
    .output = {.framesPerInput = kUpward},
};

// The converter's delay is multiplied by kUpward to turn input frames into output frames.
const Catalogued kLinearResample = Entry<Bank<LinearResample>>{
    .name = "resample/LinearResample",
    .kind = Kind::kRateChanger,
    .latency = [](Bank<LinearResample>& bank) { return bank.GetLatency() * kUpward; },
    .output = {.framesPerInput = kUpward},
};

Entry<ResampleInt> WholeFactors(std::string name, int up, int down, std::vector<Waiver> waived) {
    return {
        .name = std::move(name),
        .kind = Kind::kRateChanger,
        .prepare =
            [=](ResampleInt& resampler, const Format& format) {
                usual::Prepare(resampler, format);
                resampler.SetOptions(up, down, 64, 5);
            },
        .process =
            [=](ResampleInt& resampler, Block& block) {
                resampler.Process(block.in, block.frames, block.out);
                // The division comes first and drops a remainder: by 1 up and 4 down, 10 frames
                // make 2, and by 5 up and 1 down they make 50.
                block.produced = block.frames / down * up;
            },
        .latency =
            [=](ResampleInt& resampler) { return static_cast<double>(resampler.GetSystemDelay()) / down; },
        .output = {.framesPerInput = static_cast<double>(up) / down},
        .waived = std::move(waived),
    };
}

const Catalogued kUpsampler = WholeFactors("resample/ResampleInt/up", 5, 1, {});
const Catalogued kDecimator =
    WholeFactors("resample/ResampleInt/down", 1, 4,
                 {{Promise::kAnySplit, "each call ignores the frames that do not fill a whole output"}});

constexpr int kReaderPhases = 1024;

// Read has the same signature here as in ResamplerReader, so that FractionalDelay can take either
// as its Reader.
struct InterpolatorReader {
    InterpolatorReader() { interpolator.SetKernel(8); }

    void Read(float* const* rings, int length, double position, Block& block, int first, int frames) const {
        interpolator.Interpolate(rings, block.channels, length, position, block.out, first, frames, 1);
    }

    stretch::zavor::Interpolator interpolator{kReaderPhases};
};

struct ResamplerReader {
    ResamplerReader() { resampler.SetOptimalKernel(16, 1, 1); }

    void Read(float* const* rings, int length, double position, Block& block, int first, int frames) const {
        resampler.InterpolateNSamples(rings, block.channels, length, position, block.out, first, frames, 1,
                                      false);
    }

    utility::Resampler resampler{kReaderPhases};
};

/// The readers keep no audio, so they are played the way their hosts use them: as the tap of a delay ring.
/// The ring holds eight blocks of the promise; a block that would leave too little of it behind goes in
/// pieces.
template <class Reader>
class FractionalDelay {
public:
    // length_ must stay declared before samples_, since members are initialised in that order and
    // the storage is sized from it. The floor of 2 * kReach, 128 frames, leaves Process at least
    // 64 frames for each piece, so its loop always moves on.
    explicit FractionalDelay(const Format& format)
        : length_(std::max(8 * format.BlockRoom(), 2 * kReach)),
          samples_(static_cast<std::size_t>(format.channels) * length_) {
        // The rings are pointers into samples_, with the channels one after another: at a length
        // of 128, channel 1 begins at sample 128. So samples_ must not be resized, and a copied
        // object would still point into the original's storage.
        for (int c = 0; c < format.channels; ++c) rings_.push_back(&samples_[c * length_]);
    }

    void Process(Block& block) {
        for (int first = 0; first < block.frames;) {
            // Keeps kReach older frames in the ring for the kernels: at a length of 128, a block
            // of 100 frames goes as 64 and then 36.
            const int frames = std::min(block.frames - first, length_ - kReach);
            Delay(block, first, frames);
            first += frames;
        }
    }

    double GetLatency() const { return 20.25; }

private:
    /// Past the latency, the readers' kernels reach back less than this behind the newest frame.
    static constexpr int kReach = 64;

    void Delay(Block& block, int first, int frames) {
        // Splits the copy where the ring wraps: at a length of 128 with head_ at 100, 60 frames go
        // as 28 at the end and 32 at the start.
        const int beforeSeam = std::min(frames, length_ - head_);
        for (int c = 0; c < block.channels; ++c) {
            std::copy_n(block.in[c] + first, beforeSeam, rings_[c] + head_);
            std::copy_n(block.in[c] + first + beforeSeam, frames - beforeSeam, rings_[c]);
        }
        // With head_ at 0 this is -20.25, so a reader has to take a position before the start of
        // the ring as one near its end. The read follows the copy because a piece longer than the
        // latency also plays frames that were just written.
        const double position = head_ - GetLatency();
        reader_.Read(rings_.data(), length_, position, block, first, frames);
        head_ = (head_ + frames) % length_;
    }

    Reader reader_;
    int length_;
    int head_ = 0;
    std::vector<float> samples_;
    std::vector<float*> rings_;
};

// A reader answers for no samples: a bad one in its caller's ring comes out in the outputs around it.
const std::vector<Waiver> kReadsTheCallersSamples = {
    {Promise::kBadSampleAsZero, "it keeps no signal, and reads the caller's samples as they are"}};

const Catalogued kInterpolator = Entry<FractionalDelay<InterpolatorReader>>{
    .name = "resample/Interpolator", .waived = kReadsTheCallersSamples};
const Catalogued kResampler =
    Entry<FractionalDelay<ResamplerReader>>{.name = "resample/Resampler", .waived = kReadsTheCallersSamples};

}  // namespace
}  // namespace dsp::test
