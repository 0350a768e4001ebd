#include <zerizizerid/crossover/internal/convolution_crossover.h>

#include <crossover/bands.h>
#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/catalogue.h>
#include <support/measures.h>
#include <support/spectrum.h>
#include <support/twins.h>

namespace dsp::test {
namespace {

using crossover::Crossover;

constexpr int kRate = 44100;
constexpr int kLength = 2048;
constexpr int kDelay = 1023;
constexpr float kCutoffs[] = {150, 800, 4500};
constexpr double kSharpness = 0.1;
constexpr double kBeta = 9;

void SetUpFourBands(Crossover& splitter, int channels, int blockSize, int rate = kRate) {
    splitter.SetMode(channels, rate, blockSize);
    splitter.Configure(4, kLength, kCutoffs, static_cast<float>(rate), kSharpness, kBeta);
}

Bands Split(Crossover& splitter, int numBands, const Signal& input, const BlockSizes& sizes,
            bool inPlace = false) {
    Bands bands(numBands, Signal(input.Channels(), input.Frames()));
    sizes.ForEach(input.Frames(), [&](std::size_t first, int frames) {
        Signal block = input.Slice(first, frames);
        Signal output = block;
        output.Resize(numBands * frames);
        if (inPlace)
            splitter.ProcessBlock(output.Pointers(), frames, nullptr);
        else
            splitter.ProcessBlock(block.Pointers(), frames, output.Pointers());
        for (int b = 0; b < numBands; ++b)
            for (int c = 0; c < input.Channels(); ++c)
                std::copy_n(&output[c][b * frames], frames, &bands[b][c][first]);
    });
    return bands;
}

/// The inverse DFT of the ideal band under a Kaiser window.
Samples IdealTaps(std::size_t band) {
    std::vector<Complex> bins(kLength);
    for (int k = 0; k < kLength; ++k)
        bins[k] = IdealBandGain(std::min(k, kLength - k) * double{kRate} / kLength, {150, 800, 4500}, band,
                                kRate, 1 - kSharpness);
    const std::vector<Complex> period = ReferenceInverseFft(bins);
    Samples taps;
    for (int lag = -kDelay; lag <= kDelay; ++lag) {
        const double position = static_cast<double>(lag) / kDelay;
        const double window = std::cyl_bessel_i(0.0, kBeta * std::sqrt(1 - position * position)) /
                              std::cyl_bessel_i(0.0, kBeta);
        taps.push_back(static_cast<float>(window * period[std::abs(lag)].real()));
    }
    return taps;
}

TEST(ConvolutionCrossover, EachBandIsTheDirectConvolutionWithItsIdealFilter) {
    const Signal input = NoiseSignal(2, 3072, 0.5);
    Bands want;
    for (std::size_t b = 0; b < 4; ++b) {
        const Samples taps = IdealTaps(b);
        want.push_back(Signal{DirectConvolution(input[0], taps), DirectConvolution(input[1], taps)}.Slice(
            0, input.Frames()));
    }

    const struct {
        bool partitioned, inPlace;
        int maxBlockSize;
        BlockSizes sizes;
    } cases[] = {{true, false, 128, 128},
                 {true, true, 1024, 1024},
                 {true, false, 64, 3072},
                 {false, false, 700, BlockSizes::RandomUpTo(700)},
                 {false, true, 512, {1, 512, 61}}};
    for (const auto& c : cases) {
        Crossover splitter;
        splitter.SetPartitionedConvolution(c.partitioned);
        SetUpFourBands(splitter, 2, c.maxBlockSize);
        EXPECT_EQ(splitter.GetSystemDelay(), kDelay);
        const Bands bands = Split(splitter, 4, input, c.sizes, c.inPlace);
        for (std::size_t b = 0; b < 4; ++b)
            EXPECT_LT(MaxDifference(bands[b], want[b]), 5e-6) << c.maxBlockSize << ", band " << b;
        EXPECT_LT(MaxDifference(SumOf(bands, 1), Delayed(input[1], kDelay)), 2e-7);
    }
}

TEST(ConvolutionCrossover, AWholeBufferComesOutAlignedWithItsInput) {
    for (const int frames : {1, 700, 3001}) {
        Signal input = NoiseSignal(2, frames);
        Crossover splitter;
        SetUpFourBands(splitter, 2, 300);
        std::vector<DataTail> outputs(4, DataTail(2, frames));
        splitter.ProcessBuffer(input.Pointers(), frames, outputs.data());

        splitter.Reset();
        input.Resize(4200);
        const Bands streamed = Split(splitter, 4, input, 300);
        for (std::size_t b = 0; b < 4; ++b) {
            EXPECT_EQ(outputs[b].GetTotal(), 0u);
            EXPECT_EQ(MaxDifference(outputs[b].GetChannel(1), Slice(streamed[b][1], kDelay, frames)), 0);
        }
    }
}

TEST(ConvolutionCrossover, OneBandIsTheUndelayedInputWhateverCameBefore) {
    const Signal input = NoiseSignal(1, 512);
    Crossover splitter;
    splitter.SetMode(1, kRate, 256);
    EXPECT_EQ(Split(splitter, 1, input, 256)[0], input);

    SetUpFourBands(splitter, 1, 256);
    Split(splitter, 4, input, 256);
    splitter.Configure(1, kLength, nullptr, kRate, kSharpness, kBeta);
    splitter.Configure(4, 1'000'001, kCutoffs, kRate, kSharpness, kBeta);
    EXPECT_EQ(splitter.GetSystemDelay(), 0);
    EXPECT_EQ(Split(splitter, 1, input, 256)[0], input);
}

TEST(ConvolutionCrossover, CopesWithCutoffsAtTheEndsOfTheSpectrum) {
    const Signal impulse{Impulse(kLength)};
    Crossover splitter;
    SetUpFourBands(splitter, 1, 512, 8000);
    EXPECT_LT(Peak(Split(splitter, 4, impulse, 512)[3]), 1e-6) << "the band above half the rate";

    const float cutoffs[] = {-5, 1000};
    splitter.Configure(3, 1001, cutoffs, 8000, 1, kBeta);
    const Bands bands = Split(splitter, 3, impulse, 512);
    EXPECT_EQ(Peak(bands[0]), 0);
    EXPECT_NEAR(ResponseDb(bands[1][0], 0, 8000), 0, 0.01);
    EXPECT_NEAR(ResponseDb(bands[1][0], 950, 8000), 0, 0.01);
    EXPECT_LT(ResponseDb(bands[1][0], 1050, 8000), -80);
    EXPECT_EQ(static_cast<int>(PeakPosition(bands[1][0])), splitter.GetSystemDelay());

    // Any cutoff above a thousandth of a hertz keeps the bin of 0 Hz in the band below it.
    const float nearZero[] = {0.5f, 1000};
    splitter.Configure(3, 1001, nearZero, 8000, 1, kBeta);
    const Bands split = Split(splitter, 3, impulse, 512);
    EXPECT_GT(Peak(split[0]), 1e-4);
    EXPECT_LT(MaxDifference(SumOf(split, 0), SumOf(bands, 0)), 1e-6);
}

template <bool kPartition>
class MixingHost {
public:
    explicit MixingHost(const Format& format) : bands_(format.channels, 4 * format.BlockRoom()) {
        splitter_.SetPartitionedConvolution(kPartition);
        SetUpFourBands(splitter_, format.channels, format.maxFrames, format.sampleRate);
    }

    void Process(Block& b) {
        splitter_.ProcessBlock(b.in, b.frames, bands_);
        for (int c = 0; c < b.channels; ++c)
            for (int band = 0; band < 4; ++band)
                MixBand(band, bands_.GetPointer()[c] + band * b.frames, b.frames, b.out[c]);
    }

    void Reset() { splitter_.Reset(); }
    int GetSystemDelay() const { return splitter_.GetSystemDelay(); }

private:
    Crossover splitter_;
    DataTail bands_;
};

// The shared library does not export the class, so only this program can list it.
const Catalogued kPartitioned = Entry<MixingHost<true>>{
    .name = "crossover/ConvolutionCrossover/partitioned",
    .limits = {.fixedBlocks = true},
};

const Catalogued kUnpartitioned = Entry<MixingHost<false>>{
    .name = "crossover/ConvolutionCrossover/unpartitioned",
    .checks = {.tolerance = 2e-6, .frames = 2048},
    .waived = {{Promise::kLongBlock, "a block above the maximum grows it, which clears the history"}},
};

}  // namespace
}  // namespace dsp::test
