#include <zerizizerid/stretch/dezido/detail/vocoder/band_input.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/channel_aligner.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/frame_analyzer.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/harmonic_aligner.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/noise_phases.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/phase_resetter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <numbers>
#include <vector>

namespace dsp::stretch::dezido {
namespace {

// Each band's score lies 30 % of the way up its range, so that neither end clips it. With a pitch evidence of
// 0.8 and a strength of 2, mix = sqrt(0.8 * 0.3) * G + (1 - G) * (0.3 + 0.5 * Bl), and the tolerances are
// pi * mix^(X / 2): 0.5229, 0.4929, 0.4539, 0.4210 and 0.3780 for the mixes, all below the limit of 0.9.
TEST(HarmonicAligner, EachBandWeighsPitchAndPulsesByItsOwnTuning) {
    const struct {
        float microTransience, harmonic, inharmonic;
    } bands[] = {{1.62f, 1.8703f, 1.3970f},
                 {1.455f, 1.7219f, 1.5486f},
                 {1.109f, 2.6826f, 2.2906f},
                 {1.064f, 2.5087f, 2.4764f},
                 {1.051f, 2.4041f, 2.4041f}};
    for (unsigned band = 0; band < std::size(bands); ++band) {
        SCOPED_TRACE(band);
        const AlignmentTolerances tolerances = BandTolerances(band, 0.8f, bands[band].microTransience, 2);
        EXPECT_NEAR(tolerances.harmonic, bands[band].harmonic, 1e-4);
        EXPECT_NEAR(tolerances.inharmonic, bands[band].inharmonic, 1e-4);
    }

    // A sure pitch in a band at the top of its score asks for a whole half turn, which the limit max(0.2,
    // 1 - 0.2 / strength) holds back: to 0.2 up to a strength of 0.25, to 0.8 at strength 1, and towards
    // the half turn itself as the strength grows.
    const struct {
        float strength, limit;
    } strengths[] = {{0.1f, 0.2f}, {0.25f, 0.2f}, {0.5f, 0.6f}, {1, 0.8f}, {2, 0.9f}, {4, 0.95f}};
    for (const auto& [strength, limit] : strengths) {
        for (unsigned band = 0; band < std::size(bands); ++band) {
            const AlignmentTolerances tolerances = BandTolerances(band, 1, 2, strength);
            EXPECT_NEAR(tolerances.harmonic, limit * std::numbers::pi, 1e-5) << strength << ' ' << band;
            EXPECT_NEAR(tolerances.inharmonic, limit * std::numbers::pi, 1e-5) << strength << ' ' << band;
        }
    }
}

/// A stretched frame in mode 2 at 8 kHz, of 1025 bins, each of which counts as noise at its peak-to-valley
/// ratio of 0.
struct NoiseFixture {
    explicit NoiseFixture(int numChannels) : spectra(numChannels) {
        frame.geometry = FrameGeometry::For(2, numChannels, 8000);
        frame.hops = NominalHops::For(frame.geometry, 2);
        frame.timeRatio = 2;
        frame.isFirst = false;
        frame.plan.state = TransientState::kNormal;
        frame.plan.transientFrames = frame.hops.transientSpanFrames;
        frame.lastAnalysisHop = frame.hops.analysisHop;
        frame.lastSynthesisHop = frame.hops.synthesisHop;

        BandInput splitter;
        splitter.InitStream(frame.geometry, 1024);
        FrameAnalyzer analyzer;
        analyzer.Init(frame.geometry);
        noise.Init(frame.geometry, frame.hops.synthesisHop, splitter, analyzer);
        channels.Init(frame.geometry);
        for (ChannelSpectrum& spectrum : spectra) spectrum.Init(frame.geometry.numBins);
    }

    /// The factor by which the noise treatment raised each of `bins`.
    std::vector<float> Gains(int channel, const std::vector<int>& bins) {
        const std::vector<float> before(spectra[channel].magnitude.begin(), spectra[channel].magnitude.end());
        noise.Process(frame, 0, channels, spectra);
        std::vector<float> gains;
        for (const int bin : bins) gains.push_back(spectra[channel].magnitude[bin] / before[bin]);
        return gains;
    }

    Frame frame;
    NoisePhases noise;
    ChannelAligner channels;
    std::vector<ChannelSpectrum> spectra;
};

TEST(NoisePhases, RaisesWhatItMakesNoisyByTheGainsThatMakeUpForTheLostCoherence) {
    // At the nominal hops, mono: 1 + 0.5.
    NoiseFixture mono(1);
    for (ChannelSpectrum& spectrum : mono.spectra) spectrum.magnitude.assign(1025, 1.0f);
    for (const float gain : mono.Gains(0, {100, 500, 1000})) EXPECT_NEAR(gain, 1.5f, 1e-5);

    // Levels of 3 and 1 weigh the channels' alignment by sqrt(1 - 0.5 / 0.7), and 1 + 0.5 + 0.2 * 0.53452.
    NoiseFixture stereo(2);
    stereo.spectra[0].magnitude.assign(1025, 3.0f);
    stereo.spectra[1].magnitude.assign(1025, 1.0f);
    stereo.spectra[0].peaks = {{.bin = 400, .position = 400, .start = 0, .end = 1024}};
    stereo.channels.Process(1, stereo.spectra);
    for (const float gain : stereo.Gains(1, {100, 500, 1000})) EXPECT_NEAR(gain, 1.606905f, 1e-5);

    // Off the nominal hops, at a stretch of 4 and more, the random phases cost 1 + 6.5 * (bin / 1025)^0.4.
    NoiseFixture jittered(1);
    for (ChannelSpectrum& spectrum : jittered.spectra) spectrum.magnitude.assign(1025, 1.0f);
    jittered.frame.lastSynthesisHop = 4 * jittered.frame.lastAnalysisHop;
    const std::vector<float> want{3.562264f, 5.877663f, 7.436115f};
    const std::vector<float> gains = jittered.Gains(0, {100, 500, 1000});
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(gains[i], want[i], 1e-5) << i;
}

// At 8 kHz with 1024 bins, bins 64 and 100 lie below 1500 Hz, and bins 460 and 480 above 3500 Hz. With 16
// overlapping frames a region's energy must grow by 1 + z, with z = 25 / 16 low down and 2 / 16 high up, to
// start counting, and by 1 + 1.5 z to count in full. A peaky region scores that count alone, which a short
// passage of 4 frames in 16 weighs by 0.5 * sqrt(16 / 4) = 1 without any onset level. Above 0.75 the region
// is reset, so at growths beyond 1 + 1.375 z: 3.1484 low down, and 1.1719 high up.
TEST(PhaseResetter, ResetsARegionInAPassageOnceItsEnergyLeapsFarEnough) {
    Frame frame;
    frame.geometry = {.numChannels = 1, .sampleRate = 8000, .fftSize = 1024, .numBins = 513, .binLimit = 513};
    frame.hops = {.analysisHop = 100, .overlapCount = 16, .transientSpanFrames = 16};
    frame.isFirst = false;
    frame.inputPos = frame.outputPos = 20000;
    frame.plan = {.state = TransientState::kTransient, .transientFrames = 4};

    BarkSpectrum onsets;
    onsets.Init(1, 8000, 1);
    const struct {
        int bin;
        float growth;
        bool reset;
    } regions[] = {{64, 3.12f, false}, {100, 3.18f, true}, {460, 1.165f, false}, {480, 1.178f, true}};

    std::vector<ChannelSpectrum> spectra(1);
    ChannelSpectrum& spectrum = spectra[0];
    spectrum.Init(513);
    spectrum.magnitude.assign(513, 1e-6f);
    spectrum.prevMagnitude.assign(513, 1e-6f);
    spectrum.phase.assign(513, 1.0f);
    for (const auto& r : regions) {
        spectrum.peaks.push_back(
            {.bin = r.bin, .position = static_cast<float>(r.bin), .start = r.bin - 1, .end = r.bin + 3});
        spectrum.magnitude[r.bin] = std::sqrt(r.growth);
        spectrum.prevMagnitude[r.bin] = 1;
    }

    PhaseResetter resetter;
    resetter.Init(frame.geometry);
    resetter.Process(frame, onsets, spectra);
    for (const auto& r : regions)
        for (int bin = r.bin - 1; bin < r.bin + 3; ++bin)
            EXPECT_EQ(spectrum.synthesisPhase[bin], r.reset ? 1.0f : 0.0f) << bin;
}

TEST(PhaseResetter, OutsideAPassageAnOnsetNeedsALocalPeakAbove1Point2OrAnyLevelAbove2) {
    const struct {
        float before, level, after;
        bool onset;
    } cases[] = {{1.0f, 1.21f, 1.0f, true},
                 {1.0f, 1.19f, 1.0f, false},
                 {2.5f, 2.01f, 2.5f, true},
                 {2.5f, 1.99f, 2.5f, false}};
    for (const auto& c : cases) EXPECT_EQ(IsOnsetLevel(c.level, c.before, c.after), c.onset) << c.level;
}

}  // namespace
}  // namespace dsp::stretch::dezido
