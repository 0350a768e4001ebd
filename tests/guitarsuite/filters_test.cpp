#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <support/twins.h>
#include <zerizizerid/filters/biquad_design.h>
#include <zerizizerid/guitarsuite/retro.h>
#include <zerizizerid/guitarsuite/rez.h>
#include <zerizizerid/guitarsuite/talk_box.h>

#include <numbers>

#include "playing.h"

namespace dsp::test {
namespace {

using namespace guitarsuite;
using retro::Retro;
using rez::Rez;
using talkbox::TalkBox;

TEST(Rez, IsTheStateVariableFilter) {
    const struct {
        float cutoff, resonance;
        double f, q;
    } cases[] = {{1000, 1, 2 * std::sin(std::numbers::pi / 48), 0.08}, {20000, 0, 1.55, 0.49}};
    const Samples in = Noise(2000);
    for (const auto& [cutoff, resonance, f, q] : cases) {
        const std::vector<double> numerators[] = {{0, f * f}, {1, -2, 1}, {f, -f}};
        for (unsigned mode = 0; mode < 3; ++mode) {
            Rez filter(48000, Channels(1));
            filter.SetCutoff(cutoff);
            filter.SetResonance(resonance);
            filter.SetMode(mode);
            const Samples want = DirectIir(in, numerators[mode], {1, f * f + f * q - 2, 1 - f * q});
            EXPECT_LT(RelativeError(want, Play(filter, {in})[0]), 1e-5) << cutoff << " Hz, mode " << mode;
        }
    }
}

TEST(Retro, QuietSignalsSeeFourPolesInALoop) {
    constexpr double kPole = 0.0656499, kFeedback = 0.668375, kLevel = 1e-4;
    for (unsigned mode = 0; mode < 3; ++mode) {
        Retro filter(48000, Channels(1));
        filter.SetMode(mode);
        const Samples response = Scaled(Play(filter, {Impulse(4000, 0, kLevel)})[0], 1 / kLevel);
        for (const double hz : {0.0, 300.0, 1000.0, 5000.0}) {
            const Complex delay = std::polar(1.0, -2 * std::numbers::pi * hz / 48000);
            const Complex stage = kPole * (1.0 + delay) / (1.0 + (2 * kPole - 1) * delay);
            const Complex three = stage * stage * stage, four = three * stage;
            const Complex taps[] = {four, 1.0 - four, 3.0 * (three - four)};
            const Complex want = taps[mode] / (1.0 + kFeedback * delay * four);
            EXPECT_LT(std::abs(FrequencyResponse(response, hz, 48000) - want), 1e-4) << mode << " at " << hz;
        }
    }
}

TEST(Retro, ClipsSoftlyAndSurvivesHotInput) {
    Retro filter(48000, Channels(1));
    filter.SetCutoff(20000);
    filter.SetResonance(0);

    // At the top cutoff the pole is 0.7, so steady input x gives u - u^3 / 6 with u = 1.4 x - 0.4 y.
    const double settled = Play(filter, {Constant(200, 0.8)})[0].back();
    const double beforeClipper = 1.4 * 0.8 - 0.4 * settled;
    EXPECT_NEAR(settled, beforeClipper - std::pow(beforeClipper, 3) / 6, 1e-5);

    for (const double amplitude : {2, 100})
        EXPECT_LT(Peak(Play(filter, {Sine(4000, 1000, 48000, amplitude)})), 1.51);
}

TEST(TalkBox, VowelsHaveTheirFormants) {
    const struct {
        unsigned vowel;
        double firstHz, secondHz, firstDb;
    } cases[] = {{0, 796, 1150, 26.7}, {1, 347, 2002, 16.0}, {2, 265, 2143, 13.5},
                 {3, 445, 797, 19.9},  {4, 319, 700, 18.3},  {7, 796, 1150, 26.7}};
    for (const auto& c : cases) {
        TalkBox box(44100, Channels(1));
        box.SetFilterMode(3);
        box.SetVowelMode(c.vowel);
        const Samples response = Play(box, {Impulse(16384)})[0];
        const auto db = [&](double hz) { return ResponseDb(response, hz, 44100); };
        EXPECT_NEAR(db(c.firstHz), c.firstDb, 0.2);
        for (const double hz : {c.firstHz, c.secondHz})
            EXPECT_GT(db(hz), std::max(db(hz - 6), db(hz + 6))) << hz;
    }
}

TEST(TalkBox, ItsPreFilterIsTheLadder) {
    TalkBox whole(44100, Channels(1)), formants(48000, Channels(1));
    Retro ladder(48000, Channels(1));
    whole.SetCutoff(700), whole.SetResonance(0.6f), whole.SetFilterMode(talkbox::kBandPass);
    ladder.SetCutoff(700), ladder.SetResonance(0.6f), ladder.SetMode(retro::kBandPass);
    whole.SetSampleRate(48000);
    formants.SetFilterMode(3);
    EXPECT_EQ(Play(whole, {Noise(500)}), Play(formants, Play(ladder, {Noise(500)})));
}

template <class Filter>
void ExpectIndependentChannels() {
    const Signal in = NoiseSignal(4, 300, 0.5);
    Filter filter(48000, Channels(1));
    const Filter fresh = filter;
    Play(filter, {in[0]});
    filter.SetAudioChannelLayout(Channels(4));
    const auto alone = [&](int channel) {
        Filter mono = fresh;
        return Play(mono, {in[channel]})[0];
    };
    EXPECT_EQ(Play(filter, in, 0b0010), (Signal{alone(0), in[1], alone(2), alone(3)}));
    filter.SetAudioChannelLayout(Channels(4));
    const Signal next = Play(filter, in);
    EXPECT_EQ(next[1], alone(1));
    EXPECT_NE(next[0], alone(0));
    filter.SetSampleRate(44100);
    EXPECT_EQ(Peak(Play(filter, Signal(4, 10))), 0);
}

TEST(GuitarFilters, SilentChannelsWaitAndOnlyANewFormatClears) {
    ExpectIndependentChannels<Retro>();
    ExpectIndependentChannels<Rez>();
    ExpectIndependentChannels<TalkBox>();
}

TEST(GuitarFilters, DescribeThemselvesForDisplay) {
    std::array<double, 6> got{}, want{};
    Retro::GetDisplayCoefficients(got.data(), 48000, retro::Mode{3}, 1000, 0);
    EXPECT_EQ(got, want);
    TalkBox::GetDisplayCoefficients(got.data(), 48000, talkbox::kHighPass, 1000, 0);
    HighpassCoefficients(want.data(), 48000, 1780, 0.25);
    EXPECT_EQ(got, want);
    Rez::GetDisplayCoefficients(got.data(), 48000, rez::kBandPass, 1000, 0);
    BandpassCoefficients(want.data(), 48000, 1000, 0.63f);
    EXPECT_EQ(got, want);
    EXPECT_NEAR(TalkBox::GetMaxCutoffFreq(48000), 13483.146, 0.01);
    EXPECT_NEAR(Rez::GetMaxCutoffFreq(48000), 13550.4, 0.01);
}

}  // namespace
}  // namespace dsp::test
