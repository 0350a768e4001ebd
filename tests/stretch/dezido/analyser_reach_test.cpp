#include <zerizizerid/stretch/dezido/detail/formant/formant.h>
#include <zerizizerid/stretch/dezido/detail/pitch/pitch.h>

#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>

#include <array>
#include <cmath>

namespace dsp::test {
namespace {

using namespace stretch::dezido;

constexpr float kRate = 44100;

std::vector<double> SawtoothPartials() {
    std::vector<double> partials;
    for (int harmonic = 1; harmonic <= 40; ++harmonic) partials.push_back(0.3 / harmonic);
    return partials;
}

Samples Sawtooth(double period, std::size_t frames = 8000) {
    return HarmonicTone(frames, 1 / period, 1, SawtoothPartials());
}

/// A query for the middle of a signal, which it keeps alive.
struct Middle : PitchQuery {
    explicit Middle(const Samples& mono) : signal(Signal{mono}), pointers(signal.Pointers()) {
        data = pointers.Get();
        ringLength = static_cast<unsigned>(signal.Frames());
        centre = ringLength / 2;
        levels = 4;
    }

    Signal signal;
    ChannelPointers pointers;
};

// A frame of 2450 samples holds a period of 400 about six times: the peak at twice the period keeps
// (2450 - 800) / (2450 - 400) = 0.8 of the height of the first, which is still more than two thirds.
TEST(DezidoPitch, SmoothedDetectorHoldsARememberedOctaveWhileTheDoubledPeakKeepsTwoThirds) {
    const struct {
        double period;
        unsigned held;
    } cases[] = {{150, 300}, {400, 800}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        Pitch pitch;
        pitch.Init(kRate, 44, 980, 245);
        Middle low{Sawtooth(2 * c.period)};
        low.minLag = static_cast<unsigned>(1.5 * c.period);
        EXPECT_EQ(pitch.DetectPitchSmoothed(low, 4410, true).lag, c.held);
        EXPECT_EQ(pitch.DetectPitchSmoothed(Middle{Sawtooth(c.period)}, 4410).lag, c.held);
    }
}

// Every peak of the autocorrelation of a harmonic tone lies near a multiple of its period, but a rough peak
// can lie a few bins of the short spectrum away from the partial it stands for. Refined, each candidate is
// a partial over one of the five harmonic numbers the refiner weighs.
TEST(DezidoPitch, RefinesEveryCandidateOntoAPartialOfTheTone) {
    for (const double f0 : {110.0, 220.0, 330.0}) {
        SCOPED_TRACE(f0);
        Pitch pitch;
        pitch.Init(kRate, 44, 980, 245);
        pitch.SetHarmonicRefine(true);
        const Middle tone{HarmonicTone(8000, f0, kRate, SawtoothPartials())};
        std::array<PitchCandidate, 6> list;
        pitch.DetectPitch(tone, list);
        pitch.DetectPitch(tone, list);
        for (int i = 0; i < 5; ++i) {
            double nearest = 1e9;
            for (int h = 1; h <= 5; ++h) {
                const double partial = h * list[i].frequency;
                nearest = std::min(nearest, std::abs(partial - f0 * std::round(partial / f0)));
            }
            EXPECT_LT(nearest, 0.5) << "candidate " << i << " at " << list[i].frequency << " Hz";
        }
    }
}

// An envelope of exp(-k f) moved by a ratio r becomes exp(-k f / r): the harmonics of a tone under it keep
// to that however high its fundamental, up to the highest that the corrector looks for.
TEST(DezidoFormant, MovesAnExponentialEnvelopeUnderHighAndLowVoices) {
    constexpr double kPerHz = 1 / 2000.0;
    for (const double f0 : {110.0, 440.0, 600.0}) {
        std::vector<double> partials;
        for (double hz = f0; hz < 10000; hz += f0) partials.push_back(0.3 * std::exp(-kPerHz * hz));
        const Samples tone = HarmonicTone(40000, f0, kRate, partials);
        for (const float ratio : {0.8f, 1.3f}) {
            SCOPED_TRACE(testing::Message() << f0 << " Hz, moved by " << ratio);
            Formant formant;
            formant.Init(1, kRate, 5000);
            formant.Settings().ratio = ratio;
            Signal output(1, 0);
            for (std::size_t at = 0; at < tone.size(); at += 5000) {
                Signal buffer{Slice(tone, at, 5000)};
                buffer.Resize(5000 + formant.GetHop());
                ChannelPointers pointers = buffer.Pointers();
                unsigned produced = 0;
                formant.Process(pointers, 5000, 0, pointers, 0, &produced);
                output.Append(buffer.Slice(0, produced));
            }
            const PowerSpectrum spectrum{Slice(output[0], 20000, 16384), kRate};
            const auto levelDb = [&](double hz) { return spectrum.BandDb(hz - f0 / 3, hz + f0 / 3); };
            for (double hz = 2 * f0; hz < 6000; hz += f0) {
                const double wantDb = ToDb(std::exp(-kPerHz * (hz - 2 * f0) / ratio));
                EXPECT_NEAR(levelDb(hz) - levelDb(2 * f0), wantDb, 3) << hz << " Hz";
            }
        }
    }
}

}  // namespace
}  // namespace dsp::test
