#include <zerizizerid/reverb/plate_lines.h>
#include <zerizizerid/reverb/plate_reverb.h>

#include <gtest/gtest.h>
#include <support/setting_trials.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

namespace dsp::test {
namespace {

using Plate = PlateReverb::PlateReverb;

constexpr float kRate = 48000;

/// The tail of a huge wet level takes a while to die away in the low cut.
constexpr double kPlateMemorySeconds = 3;

SettingCase PlateCase(const std::string& name, void (Plate::*set)(float), float (Plate::*get)() const,
                      float usual) {
    const auto make = [=] {
        auto plate = std::make_shared<Plate>(kRate, 2);
        plate->SetWetOutPercent(30);
        plate->SetDampingLF(0.2f);
        plate->SetDampingHF(0.5f);
        plate->SetReflectionsDelay(10);
        return SettingRig{[plate](float** in, float** out, int frames) {
                              for (int c = 0; c < 2; ++c) std::copy_n(in[c], frames, out[c]);
                              plate->ProcessInPlace(static_cast<unsigned>(frames), out);
                          },
                          [plate, set](float value) { ((*plate).*set)(value); },
                          [plate, get] { return ((*plate).*get)(); }};
    };
    return {"PlateReverb " + name, make, usual, true, kPlateMemorySeconds};
}

/// One of the plate's lines on each channel.
template <class Line>
SettingCase LineCase(const std::string& name, void (Line::*set)(float), float (Line::*get)() const,
                     float usual) {
    const auto make = [=] {
        auto lines = std::make_shared<std::vector<Line>>(2, Line(1117));
        for (Line& line : *lines) {
            line.SetFeedback(0.7f);
            if constexpr (requires { line.SetDampingHF(0.3f); }) {
                line.SetDampingHF(0.3f);
                // Without damping, the low state stands still where it was.
                line.SetDampingLF(0.2f);
            }
        }
        return SettingRig{[lines](float** in, float** out, int frames) {
                              for (std::size_t c = 0; c < lines->size(); ++c)
                                  for (int i = 0; i < frames; ++i)
                                      out[c][i] = (*lines)[c].ProcessSample(in[c][i]);
                          },
                          [lines, set](float value) {
                              for (Line& line : *lines) (line.*set)(value);
                          },
                          [lines, get] { return (lines->front().*get)(); }};
    };
    return {name, make, usual};
}

TEST(ReverbSettings, ABadValueLeavesNothingBehindOnceTheUsualOneIsBack) {
    using PlateReverb::AllPass;
    using PlateReverb::Comb;
    const SettingCase cases[] = {
        PlateCase("dry", &Plate::SetDryOutPercent, &Plate::GetDryOutPercent, 100),
        PlateCase("wet", &Plate::SetWetOutPercent, &Plate::GetWetOutPercent, 30),
        PlateCase("width", &Plate::SetWidth, &Plate::GetWidth, 1),
        PlateCase("roomSize", &Plate::SetRoomSize, &Plate::GetRoomSize, 0.8f),
        PlateCase("dampingLF", &Plate::SetDampingLF, &Plate::GetDampingLF, 0.2f),
        PlateCase("dampingHF", &Plate::SetDampingHF, &Plate::GetDampingHF, 0.5f),
        PlateCase("lowHz", &Plate::SetLowCutoffFreq, &Plate::GetLowCutoffFreq, 50),
        PlateCase("lowQ", &Plate::SetLowCutoffQ, &Plate::GetLowCutoffQ, 2),
        PlateCase("highHz", &Plate::SetHighCutoffFreq, &Plate::GetHighCutoffFreq, 7000),
        PlateCase("highQ", &Plate::SetHighCutoffQ, &Plate::GetHighCutoffQ, 2),
        LineCase<Comb>("Comb feedback", &Comb::SetFeedback, &Comb::GetFeedback, 0.7f),
        LineCase<Comb>("Comb dampingHF", &Comb::SetDampingHF, &Comb::GetDampingHF, 0.3f),
        LineCase<Comb>("Comb dampingLF", &Comb::SetDampingLF, &Comb::GetDampingLF, 0.2f),
        LineCase<AllPass>("AllPass feedback", &AllPass::SetFeedback, &AllPass::GetFeedback, 0.7f),
    };
    for (const SettingCase& setting : cases)
        for (const float value : kBadSettingValues)
            EXPECT_EQ(SettingFaults(setting, value), "") << setting.name << " = " << value;
}

// Either of them alone at 1e30 leaves a finite mix; the two together would make its gains infinite.
TEST(ReverbSettings, AHugeWetLevelAndWidthTogetherKeepTheMixFinite) {
    Plate plate(kRate, 2);
    plate.SetWetOutPercent(1e30f);
    plate.SetWidth(-1e30f);
    EXPECT_EQ(plate.GetWetOutPercent(), Plate::kMostWetPercent);
    EXPECT_EQ(plate.GetWidth(), -Plate::kMostWidth);
    std::vector<float> left(4800), right(4800);
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = right[i] = i % 100 == 0 ? 0.5f : 0.0f;
    float* channels[] = {left.data(), right.data()};
    plate.ProcessInPlace(static_cast<unsigned>(left.size()), channels);
    for (const auto& channel : {left, right})
        EXPECT_TRUE(std::ranges::all_of(channel, [](float x) { return std::isfinite(x); }));
}

struct CombSettings {
    float feedback, dampingHF, dampingLF;
};

/// An impulse through a comb of 1117 samples for `frames`.
Samples CombResponse(const CombSettings& settings, std::size_t frames) {
    PlateReverb::Comb comb(1117);
    comb.SetFeedback(settings.feedback);
    comb.SetDampingHF(settings.dampingHF);
    comb.SetDampingLF(settings.dampingLF);
    Samples out(frames);
    for (std::size_t i = 0; i < frames; ++i) out[i] = comb.ProcessSample(i == 0 ? 1.0f : 0.0f);
    return out;
}

/// The comb as a plain loop, running its settings as they are.
Samples CombTwin(const CombSettings& settings, std::size_t frames) {
    std::vector<float> line(1117);
    float high = 0, low = 0;
    Samples out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        float& slot = line[i % line.size()];
        out[i] = slot;
        high += (out[i] - high) * (1 - settings.dampingHF);
        low += (high - low) * settings.dampingLF;
        slot = (i == 0 ? 1.0f : 0.0f) + (high - low) * settings.feedback;
    }
    return out;
}

/// The largest gain, over a fine grid of frequencies, of what the comb's two dampings give back of an echo.
double DampingPeakOnAGrid(float dampingHF, float dampingLF) {
    constexpr int kSteps = 100000;
    const double highPole = dampingHF;
    const double lowPole = 1.0 - dampingLF;
    double peak = 0;
    for (int step = 1; step <= kSteps; ++step) {
        const std::complex<double> delay = std::polar(1.0, -std::numbers::pi * step / kSteps);
        const std::complex<double> high = (1 - highPole) / (1.0 - highPole * delay);
        const std::complex<double> low = (1 - lowPole) / (1.0 - lowPole * delay);
        peak = std::max(peak, std::abs(high * (1.0 - low)));
    }
    return peak;
}

/// The loudest sample of the second from `fromSecond` on.
float PeakOfSecond(const Samples& response, int fromSecond) {
    const auto first = response.begin() + fromSecond * 48000;
    return std::abs(std::ranges::max(std::ranges::subrange(first, first + 48000), {},
                                     [](float x) { return std::abs(x); }));
}

// Each of these is beyond the usual range of one setting, but with the others its echoes die away.
TEST(ReverbSettings, ACombThatDiesAwayRunsItsSettingsAsTheyAre) {
    const CombSettings cases[] = {
        {1.05f, 0.3f, 0.2f},  // damping of the lows takes more than the extra feedback gives
        {-1.2f, 0.5f, 0.5f},  // likewise with the sign turned over
        {0.3f, -0.5f, 0},     // the highs come back three times as loud, but at a third of the feedback
        {0.5f, 0.3f, 1.2f},   // the lows' filter is stable up to 2
    };
    for (const CombSettings& c : cases)
        EXPECT_EQ(CombResponse(c, 48000), CombTwin(c, 48000))
            << c.feedback << " " << c.dampingHF << " " << c.dampingLF;
}

// Just either side of giving back every echo whole at its loudest frequency, for dampings that put that
// frequency at 0, at half the rate and in between.
TEST(ReverbSettings, ACombRunsAsSetBelowALoopGainOf1AndIsHeldJustBelowItAbove) {
    const struct {
        float dampingHF, dampingLF;
    } dampings[] = {{0.3f, 0},     {-0.5f, 0},   {0.3f, 0.2f}, {0.5f, 0.5f},
                    {-0.5f, 0.1f}, {0.3f, 1.9f}, {-0.6f, 1.5f}};
    for (const auto& d : dampings) {
        const double peak = DampingPeakOnAGrid(d.dampingHF, d.dampingLF);
        const CombSettings below{static_cast<float>(0.98 / peak), d.dampingHF, d.dampingLF};
        EXPECT_EQ(CombResponse(below, 48000), CombTwin(below, 48000)) << d.dampingHF << " " << d.dampingLF;
        for (const float sign : {1.0f, -1.0f}) {
            const CombSettings above{sign * static_cast<float>(1.02 / peak), d.dampingHF, d.dampingLF};
            const Samples response = CombResponse(above, 20 * 48000);
            ASSERT_TRUE(std::ranges::all_of(response, [](float x) { return std::isfinite(x); }))
                << above.feedback << " " << d.dampingHF << " " << d.dampingLF;
            // Ten seconds on it has died away, but slowly: the hold takes no more of an echo than it must.
            const float early = PeakOfSecond(response, 9), late = PeakOfSecond(response, 19);
            EXPECT_LT(late, early) << above.feedback << " " << d.dampingHF << " " << d.dampingLF;
            EXPECT_GT(late, early / 10) << above.feedback << " " << d.dampingHF << " " << d.dampingLF;
        }
    }
}

// Without a hold these would reach infinity within seconds.
TEST(ReverbSettings, ACombThatWouldGrowIsHeldJustBelowALoopGainOfOne) {
    const CombSettings cases[] = {
        {1.2f, 0.3f, 0},      // louder at low frequencies
        {0.9f, -0.5f, 0.1f},  // the highs amplified
        {0.9f, 0.3f, 1.9f},   // the lows' remainder amplified near half the rate
        {0.5f, 0.3f, -0.1f},  // the lows' filter unstable on its own
        {0.5f, 3, 0.1f},      // and the highs'
    };
    for (const CombSettings& c : cases) {
        const Samples response = CombResponse(c, 20 * 48000);
        const auto peak = [](auto first, auto last) {
            return std::ranges::max(std::ranges::subrange(first, last), {},
                                    [](float x) { return std::abs(x); });
        };
        ASSERT_TRUE(std::ranges::all_of(response, [](float x) { return std::isfinite(x); }))
            << c.feedback << " " << c.dampingHF << " " << c.dampingLF;
        // The first echoes after the impulse, and the last second of twenty.
        const float early = std::abs(peak(response.begin() + 1, response.begin() + 48000));
        const float late = std::abs(peak(response.end() - 48000, response.end()));
        EXPECT_LE(late, early) << c.feedback << " " << c.dampingHF << " " << c.dampingLF;
        EXPECT_LT(early, 1e3f) << c.feedback << " " << c.dampingHF << " " << c.dampingLF;
    }
}

// Damping of the lows lets a room beyond the feedback of 1 ring longer, and still die away.
TEST(ReverbSettings, ALargerRoomWithDampedLowsRingsLongerAndDiesAway) {
    const auto tailPeak = [](float roomSize, double fromSeconds, double toSeconds) {
        Plate plate(kRate, 1);
        plate.SetDryOutPercent(0);
        plate.SetWetOutPercent(100);
        plate.SetDampingLF(0.2f);
        plate.SetRoomSize(roomSize);
        Samples signal(static_cast<std::size_t>(toSeconds * kRate));
        signal[0] = 1;
        float* channels[] = {signal.data()};
        plate.ProcessInPlace(static_cast<unsigned>(signal.size()), channels);
        float peak = 0;
        for (std::size_t i = static_cast<std::size_t>(fromSeconds * kRate); i < signal.size(); ++i)
            peak = std::max(peak, std::abs(signal[i]));
        return peak;
    };
    // 1.3 gives the combs a feedback of 1.064, but the lows' damping keeps every echo at 0.96 of the last.
    EXPECT_GT(tailPeak(1.3f, 4, 5), 4 * tailPeak(1.07f, 4, 5));
    EXPECT_LT(tailPeak(1.3f, 19, 20), tailPeak(1.3f, 4, 5));
}

}  // namespace
}  // namespace dsp::test
