#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>
#include <zerizizerid/loudness/itu1770.h>
#include <zerizizerid/loudness/second_order_iir_filter.h>

#include <cmath>
#include <numeric>

namespace dsp::test {
namespace {

using Labels = std::vector<Itu1770::ChannelLabel>;

const Labels kMono = {Itu1770::kCenter};
const Labels kStereo = {Itu1770::kLeft, Itu1770::kRight};

Samples Tone(double seconds, double peakDb, int rate = 48000) {
    return Sine(FramesIn(seconds, rate), 1000, rate, FromDb(peakDb));
}

void Feed(Itu1770& meter, Signal signal) {
    BlockSizes(4096).ForEach(signal.Frames(), [&](std::size_t first, int frames) {
        meter.Process(signal.Pointers(first).GetConst(), frames);
    });
}

Itu1770 Measured(const Signal& signal, const Labels& labels, int rate = 48000) {
    Itu1770 meter;
    meter.Init(4096, rate, labels);
    Feed(meter, signal);
    return meter;
}

float StereoLoudness(const Samples& samples, int rate = 48000) {
    return Measured(Signal::Repeated(2, samples), kStereo, rate).GetLKFS();
}

TEST(Itu1770, MeetsEbuTech3341) {
    EXPECT_NEAR(StereoLoudness(Tone(20, -23)), -23, 0.1);
    EXPECT_NEAR(StereoLoudness(Concatenated({Tone(10, -36), Tone(60, -23), Tone(10, -36)})), -23, 0.1);
    EXPECT_NEAR(StereoLoudness(Concatenated({Tone(20, -26), Tone(20.1, -20), Tone(20, -26)})), -23, 0.1);

    const Samples front = Tone(20, -28);
    const Samples surround = Tone(20, -30);
    const Labels labels = {Itu1770::kLeft, Itu1770::kRight, Itu1770::kCenter, Itu1770::kLeftSurround,
                           Itu1770::kRightSurround};
    EXPECT_NEAR(Measured({front, front, Tone(20, -24), surround, surround}, labels).GetLKFS(), -23, 0.1);
}

TEST(Itu1770, ReadsTheSameAtEveryRate) {
    for (const int rate : {44100, 48000, 96000, 192000})
        EXPECT_NEAR(StereoLoudness(Tone(2, -23, rate), rate), -23.036, 0.01) << rate;
}

TEST(Itu1770, WeightsAsThePublishedFiltersDoButForTheHighPassGain) {
    for (const double hz : {25., 100., 1500., 10000.}) {
        const Samples in = Sine(19200, hz, 48000, 0.5);
        const Samples shelved = DirectIir(in, {1.53512485958697, -2.69169618940638, 1.19839281085285},
                                          {1, -1.69065929318241, 0.73248077421585});
        const Samples weighted = DirectIir(shelved, {1, -2, 1}, {1, -1.99004745483398, 0.99007225036621});
        EXPECT_NEAR(Measured({in}, kMono).GetLKFS(), ToDb(Rms(weighted)) - 0.691 - 0.043, 0.01) << hz;
    }
}

// At 11025 Hz a block of 4410 frames does not divide by four: hops of 1103 frames leave a head of 1101.
TEST(Itu1770, BlocksEndOnTheRightFrames) {
    for (const auto& [rate, block, hop] : {std::tuple{48000, 19200, 4800}, {11025, 4410, 1103}}) {
        for (const int end : {block, block + hop, block + 6 * hop}) {
            Itu1770 meter = Measured({Silence(end - 1)}, kMono, rate);
            Itu1770 late = meter;
            Feed(meter, {Impulse(1)});
            EXPECT_TRUE(meter.IsValid()) << rate << " Hz, frame " << end;
            Feed(late, {Impulse(hop, 1)});
            EXPECT_FALSE(late.IsValid()) << rate << " Hz, frame " << end;
        }
        // Each of the four blocks that hold a click holds all of it.
        const float first = Measured({Impulse(block, 10)}, kMono, rate).GetLKFS();
        EXPECT_NEAR(Measured({Impulse(3 * block, 4 * hop + 10)}, kMono, rate).GetLKFS(), first, 1e-4);
    }
}

TEST(Itu1770, HasNoReadingBelowTheAbsoluteGate) {
    EXPECT_NEAR(StereoLoudness(Tone(1, -69.9)), -69.936, 0.01);
    EXPECT_EQ(StereoLoudness(Tone(1, -70.1)), -300);

    Itu1770 meter;
    meter.Process(nullptr, 100);
    meter.Init(48000, 2, {});
    meter.Process(nullptr, 100);
    meter.Init(48000, 48000, {});
    meter.Process(nullptr, 48000);
    EXPECT_EQ(meter.GetLKFS(), -300);
}

// 20 s of a tone and 20 s of a quieter one make 197 loud blocks, three across the change and 197 quiet ones,
// whose mean is that of the two tones. The quiet blocks count only from 10 LU below it.
TEST(Itu1770, DropsTheBlocksMoreThanTenLuBelowTheMean) {
    const float loud = StereoLoudness(Tone(20, -20));
    for (const double luBelowMean : {9.9, 10.1}) {
        const double ratio = std::pow(10, -luBelowMean / 10);
        const double quiet = ratio / (2 - ratio);  // power, relative to the loud tone's
        std::vector<double> blocks(197, 1);
        for (const double loudHops : {3, 2, 1}) blocks.push_back((loudHops + (4 - loudHops) * quiet) / 4);
        blocks.insert(blocks.end(), 197, quiet);
        const double mean = std::accumulate(blocks.begin(), blocks.end(), 0.0) / blocks.size();
        std::erase_if(blocks, [&](double block) { return block < mean / 10; });
        const double gatedDb =
            10 * std::log10(std::accumulate(blocks.begin(), blocks.end(), 0.0) / blocks.size());

        const Samples programme = Concatenated({Tone(20, -20), Tone(20, -20 + 10 * std::log10(quiet))});
        EXPECT_NEAR(StereoLoudness(programme), loud + gatedDb, 0.01) << luBelowMean;
    }
}

TEST(Itu1770, NeverReadsExcludedOrSilentChannels) {
    const Samples tone = Tone(1, -20);
    Labels labels(66, Itu1770::kLowFrequencyEffects);
    labels[1] = labels[65] = Itu1770::kOther;
    std::vector<const float*> in(labels.size());
    in[65] = tone.data();

    Itu1770 meter;
    meter.Init(tone.size(), 48000, labels);
    meter.SetChannelsZero(0b10);
    meter.Process(in.data(), tone.size());
    EXPECT_FLOAT_EQ(meter.GetLKFS(), Measured({tone}, kMono).GetLKFS());

    in[1] = tone.data();
    meter.Init(tone.size(), 48000, labels);
    meter.Process(in.data(), tone.size());
    EXPECT_FLOAT_EQ(meter.GetLKFS(), StereoLoudness(tone));
}

TEST(SecondOrderIIRFilter, FollowsItsDifferenceEquationAcrossNewCoefficients) {
    const Samples in = Noise(200);
    SecondOrderIIRFilter filter;
    const Samples out = RunMono(in, 50, [&](float* from, float* to, int frames) {
        filter.SetCoefficients({-1.2, 0.5, 0.3, -0.1, 0.7});
        filter.Process(from, to, frames);
    });
    EXPECT_LT(MaxDifference(out, DirectIir(in, {0.3, -0.1, 0.7}, {1, -1.2, 0.5})), 1e-6);
}

TEST(SecondOrderIIRFilter, ForgetsBadCoefficientsOnceTheUsualOnesAreBack) {
    constexpr SecondOrderIIRCoefficients kUsual{-1.2, 0.5, 0.3, -0.1, 0.7};
    const double nan = std::nan("");
    const SecondOrderIIRCoefficients bad[] = {{nan, 0.5, 0.3, -0.1, 0.7},
                                              {-1.2, HUGE_VAL, 0.3, -0.1, 0.7},
                                              {-1.2, 0.5, 0.3, -HUGE_VAL, 0.7},
                                              {-1.2, -1.5, 0.3, -0.1, 0.7},
                                              {1e30, 0.5, 0.3, -0.1, 0.7}};
    const Samples in = Noise(24000);
    const auto filtered = [&](const SecondOrderIIRCoefficients& meanwhile) {
        SecondOrderIIRFilter filter;
        filter.SetCoefficients(kUsual);
        std::size_t done = 0;
        return RunMono(in, 500, [&](float* from, float* to, int frames) {
            if (done == 4000) filter.SetCoefficients(meanwhile);
            if (done == 8000) filter.SetCoefficients(kUsual);
            filter.Process(from, to, static_cast<unsigned long long>(frames));
            done += static_cast<std::size_t>(frames);
        });
    };
    const Samples clean = Slice(filtered(kUsual), 16000);
    for (const auto& coefficients : bad) {
        const Samples out = filtered(coefficients);
        EXPECT_TRUE(AllFinite(Slice(out, 8000))) << coefficients.a1 << ", " << coefficients.a2;
        EXPECT_LT(MaxDifference(Slice(out, 16000), clean), 1e-6)
            << coefficients.a1 << ", " << coefficients.a2;
    }
}

}  // namespace
}  // namespace dsp::test
