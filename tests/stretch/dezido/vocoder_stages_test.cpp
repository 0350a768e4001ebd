/*
 * Checks the vocoder's stages one at a time, with signals small or regular enough for the results
 * to be worked out by hand. The geometry tests compare tables of sizes, and the tests after them
 * feed noise, ramps, clicks and tones through band splitting, peak finding, channel alignment,
 * transience scoring and frame analysis. The stages that read audio get it from a BandInput, set
 * up either as a stream that is appended to or as a whole signal. The two decay tests don't look
 * at single values: they fit a time constant to the scores or magnitudes collected while the
 * memory runs out. No state passes from one test to the next.
 */
#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/band_input.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/channel_aligner.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/frame_analyzer.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/peaks.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/ratio_timeline.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/transient_look_ahead.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/windows.h>

#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>

#include <array>
#include <cmath>
#include <numeric>

namespace dsp::stretch::dezido {
namespace {

using namespace test;

TEST(VocoderGeometry, SizesFollowRateAndMode) {
    // The frame size grows with the rate, and a change of rate can move the FFT to the next power
    // of two. The bin limit is the full half spectrum in mode 2, 8192 / 2 + 1 = 4097. In mode 10
    // it stops near 14 kHz: bin 1300 of 4096 at 44.1 kHz and bin 1194 at 48 kHz both lie just
    // below it. At 8 kHz the whole spectrum ends sooner, so mode 12 keeps its 513 bins.
    const struct {
        int mode, sampleRate, frameSize, fftSize, binLimit;
    } cases[] = {{2, 44100, 6624, 8192, 4097},  {2, 48000, 7200, 16384, 8193}, {2, 22050, 3296, 4096, 2049},
                 {10, 44100, 3296, 4096, 1300}, {10, 48000, 3616, 4096, 1194}, {12, 8000, 608, 1024, 513}};
    for (const auto& c : cases) {
        const auto geometry = FrameGeometry::For(c.mode, 1, c.sampleRate);
        EXPECT_EQ((std::array{geometry.frameSize, geometry.fftSize, geometry.binLimit}),
                  (std::array{c.frameSize, c.fftSize, c.binLimit}));
    }
}

TEST(VocoderGeometry, HopsAndSynthesisWindowsFollowTheRatio) {
    // Rounding shows in the expected hops. At a ratio of 4 the analysis hop 290 / 4 = 72.5 becomes
    // 73, and the synthesis hop follows from the rounded value, 73 * 4 = 292 instead of 290. At
    // 1/64 the product 2 / 64 would round to 0, so the synthesis hop is held at 1.
    const struct {
        int mode;
        double ratio;
        std::array<int, 6> hopsOverlapSpanAndLengths;
    } cases[] = {{2, 1, {290, 290, 16, 11, 2706, 1160}},  {2, 1.5, {193, 290, 24, 17, 2706, 1160}},
                 {2, 4, {73, 292, 64, 45, 2724, 1168}},   {2, 0.75, {290, 218, 16, 10, 2034, 872}},
                 {2, 0.25, {290, 73, 16, 6, 1362, 584}},  {10, 1, {769, 769, 3, 4, 3296, 3076}},
                 {9, 1. / 64, {2, 1, 2318, 203, 36, 16}}, {9, 64, {1, 64, 4637, 3246, 298, 128}}};
    // One object serves all the rows, so Update has to replace the lengths left by the previous
    // mode and ratio; a stale window would fail in the next row.
    SynthesisWindows windows;
    for (const auto& c : cases) {
        const auto geometry = FrameGeometry::For(c.mode, 1, 44100);
        const auto hops = NominalHops::For(geometry, c.ratio);
        windows.Update(geometry, hops.synthesisHop, c.ratio);
        EXPECT_EQ((std::array{hops.analysisHop, hops.synthesisHop, hops.overlapCount,
                              hops.transientSpanFrames, windows.low.length, windows.high.length}),
                  c.hopsOverlapSpanAndLengths);
    }
}

TEST(VocoderGeometry, AnalysisWindowsShareOneEnergyAndTheSkewedOneIsCentred) {
    const AnalysisWindows windows = MakeAnalysisWindows(FrameGeometry::For(2, 1, 44100));
    // The windows of the higher bands are shorter, about 1/2, 3/10 and 2/10 of the frame, yet
    // carry the same energy, so their samples are larger. The skewed window of band 0 is the
    // exception, with 6624 / 0.825, about 8029.
    const int lengths[] = {6624, 3312, 1986, 1324};
    for (int band = 0; band < 4; ++band) {
        EXPECT_EQ(windows[band].length, lengths[band]);
        EXPECT_NEAR(Energy(windows[band].samples), band == 0 ? 6624 / 0.825 : 6624, 5);
    }
    const auto& skewed = windows[0].samples;
    // The peak lies 291 samples after the middle, but the samples on either side of the middle add
    // up to the same sum. What is centred is the area, not the peak.
    EXPECT_NEAR(PeakPosition(skewed), 3312 + 291, 2);
    EXPECT_NEAR(std::accumulate(skewed.begin(), skewed.begin() + 3312, 0.0),
                std::accumulate(skewed.begin() + 3312, skewed.end(), 0.0), 4);
}

TEST(RatioTimeline, TheMapStaysContinuousThroughChangesAndEvents) {
    RatioTimeline timeline;
    timeline.Init(1, 1);
    // A change this small is reported as no change, but the new ratio is still stored.
    EXPECT_FALSE(timeline.SetStretchRatio(1 + 1e-7, 500));
    EXPECT_EQ(timeline.GetStretchRatio(), 1 + 1e-7);
    EXPECT_TRUE(timeline.SetStretchRatio(2, 1000));
    // The map turns at input 1000 without a jump: 1000 + 2 * (2000 - 1000) = 3000.
    EXPECT_EQ(timeline.GetMap().InputToOutput(2000), 3000);

    timeline.AddEvent(2000, {RatioEvent::Kind::kPitch, 3});
    timeline.AddEvent(2000, {RatioEvent::Kind::kPitch, 0.25});
    // The greatest unsigned position must stay pending. Taken as a signed number it would be -1,
    // due at once, and the stretch of 8 would spoil the map checked below.
    timeline.AddEvent(~std::uint64_t{0}, {RatioEvent::Kind::kStretch, 8});
    EXPECT_FALSE(timeline.ApplyDueEvent(1999, 2998));
    // One call applies at most one event, hence the loop. Both pitch events are due at 2000, and
    // the one added last wins.
    while (timeline.ApplyDueEvent(2000, 3010)) {
    }
    // The map turns at its own output for input 2000, which is 3000, not at the 3010 passed in.
    // From there stretch and pitch multiply to 2 * 0.25 = 0.5, so 1000 more samples of input give
    // 500 of output. The pitch change itself is filed under 3010.
    EXPECT_EQ(timeline.GetMap().InputToOutput(3000), 3500);
    EXPECT_EQ(timeline.PitchChanges(), (std::map<std::uint64_t, double>{{3010, 0.25}}));
}

TEST(BandInput, BandsLineUpWithTheInputAcrossTheEndOfTheRing) {
    // The 600 samples read from 8700 on run past the end of the ring at 9000, so half of each read
    // comes from its beginning. If the capacity changes, kStart must move with it, or the seam is
    // no longer covered.
    constexpr int kBlock = 1000, kCapacity = 8000 + kBlock, kStart = kCapacity - 300;
    Signal input = NoiseSignal(2, 12000);
    for (const int mode : {2, 10}) {
        BandInput bands;
        bands.InitStream(FrameGeometry::For(mode, 2, 8000), kBlock);
        bands.Split(input.Pointers(), 2000);
        for (int done = 0; done < 12000; done += kBlock) bands.Append(input.Pointers(done), kBlock);
        // In mode 2 the band split holds back 1023 samples, while mode 10 has a single band and no
        // delay. The samples passed to Split before count in neither case.
        EXPECT_EQ(bands.GetAvailable(), mode == 2 ? 12000 - 1023 : 12000);

        const BandSignals& signals = bands.GetSignals();
        Samples scratch(600), sum(600);
        for (int band = 0; band < signals.GetNumBands(); ++band)
            sum = Mixed(sum, {signals.ReadBand(band, 1, kStart, scratch), 600});
        EXPECT_LT(MaxDifference(sum, Slice(input[1], kStart, 600)), 1e-6);
        EXPECT_LT(MaxDifference({signals.ReadSum(1, kStart, scratch), 600}, sum), 1e-6);
    }
}

TEST(BandInput, ASignalSplitBeforehandLeavesNothingInTheStream) {
    Signal noise = NoiseSignal(1, 2000), silence(1, 2000);
    BandInput bands;
    bands.InitStream(FrameGeometry::For(2, 1, 8000), 2000);
    bands.Split(noise.Pointers(), 2000);
    bands.Append(silence.Pointers(), 2000);
    Samples scratch(2000);
    // Reading starts at minus the delay, where the first filtered samples land. Leftovers of the
    // noise in the filters' history would sound there first.
    EXPECT_EQ(Peak({bands.GetSignals().ReadBand(1, 0, -bands.GetDelay(), scratch), 2000}), 0);
}

TEST(BandInput, AWholeSignalRepeatsItsEnds) {
    Signal input{Ramp(3, 1)};
    BandInput bands;
    bands.InitWhole(FrameGeometry::For(10, 1, 8000), 64, input.Pointers(), 3);
    Samples scratch(7);
    // Positions -2 to 4 of a signal 1, 2, 3: those before 0 repeat the first sample and those
    // after 2 the last. The wrapped read below goes round instead, starting with the last sample.
    EXPECT_EQ(Slice({bands.GetSignals().ReadSum(0, -2, scratch), 7}, 0), (Samples{1, 1, 1, 2, 3, 3, 3}));
    EXPECT_EQ(Slice({bands.GetSignals().ReadSumWrapped(0, 2, scratch), 7}, 0),
              (Samples{3, 1, 2, 3, 1, 2, 3}));
}

TEST(VocoderPeaks, RegionsRunFromTroughToTrough) {
    ChannelSpectrum spectrum;
    spectrum.Init(10);
    spectrum.smoothedMagnitude = spectrum.magnitude = {3, 2, 8, 6, 1, 1, 4, 3, 0, 2};
    FindPeaks(10, spectrum);
    ASSERT_EQ(spectrum.peaks.size(), 2u);
    const auto bins = [](const SpectralPeak& peak) { return std::array{peak.start, peak.bin, peak.end}; };
    // Regions are half open. Bin 4, the trough between the peaks, ends the first region and starts
    // the second, and takes the second one's value in peakToValley. The end bins 0 and 9 are no
    // peaks, though they are higher than their neighbours.
    EXPECT_EQ(bins(spectrum.peaks[0]), (std::array{1, 2, 4}));
    EXPECT_EQ(bins(spectrum.peaks[1]), (std::array{4, 6, 8}));
    // The position is the centre of gravity of the peak and its two neighbours: (1 * 2 + 2 * 8 + 3
    // * 6) / 16 = 2.25.
    EXPECT_FLOAT_EQ(spectrum.peaks[0].position, 2.25f);
    EXPECT_EQ(spectrum.peakToValley, (BinValues{0, 8, 8, 8, 1.5f, 1.5f, 1.5f, 1.5f, 0, 0}));

    // A flat spectrum has no maximum, but one region is still reported. smoothedMagnitude keeps
    // its two humps here, so the result also shows that the peaks come from magnitude.
    spectrum.magnitude.assign(10, 1.0f);
    FindPeaks(10, spectrum);
    ASSERT_EQ(spectrum.peaks.size(), 1u);
    EXPECT_EQ(bins(spectrum.peaks[0]), (std::array{0, 5, 5}));
}

TEST(ChannelAligner, FindsTheCommonOffsetAcrossTheSeam) {
    // The common offset is a mean taken on the circle. 3.0 and -2.9 lie close together across the
    // seam at pi: -2.9 is also 3.3832, the mean is 3.1916, and that wraps to -3.0916. A plain mean
    // would give 0.05, nearly the opposite direction.
    const struct {
        std::vector<float> offsets;
        float common;
    } cases[] = {{{3.0f, -2.9f}, -3.0916f}, {{0.5f, -0.1f}, 0.2f}, {{3.0f, -3.0f, 2.5f}, 2.9277f}};
    for (const auto& c : cases) {
        std::vector<ChannelSpectrum> spectra(c.offsets.size());
        for (std::size_t i = 0; i < spectra.size(); ++i) {
            spectra[i].magnitude = {1, 1};
            // The channels start from different phases, so what has to agree afterwards is the
            // distance between synthesis and analysis phase, not the synthesis phase itself.
            spectra[i].phase = {static_cast<float>(i), 0};
            spectra[i].synthesisPhase = {static_cast<float>(i) + c.offsets[i], 0};
            spectra[i].peaks = {{.bin = 0, .start = 0, .end = 1}};
        }
        ChannelAligner aligner;
        aligner.Init({.numChannels = static_cast<int>(spectra.size()), .numBins = 2});
        aligner.Process(1e6f, spectra);
        for (const ChannelSpectrum& spectrum : spectra)
            EXPECT_NEAR(WrapPhase(spectrum.synthesisPhase[0] - spectrum.phase[0]), c.common, 1e-4);
    }
}

TEST(TransientLookAhead, AClickCountsInTheFramesCentredNearItAndInNoOthers) {
    for (const auto& [mode, rate] : {std::pair{2, 44100}, {5, 96000}}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " at " << rate << " Hz");
        const auto geometry = FrameGeometry::For(mode, 1, rate);
        const std::int64_t click = rate;
        const Samples input = Impulse(2 * rate, click, 0.5);
        const float* channels[] = {input.data()};
        BandInput bands;
        bands.InitWhole(geometry, 1024, channels, static_cast<int>(input.size()));
        TransientLookAhead lookAhead;
        lookAhead.Init(geometry);

        // The high bins, where a smeared onset is heard first.
        const int bin = geometry.BinOf(8000);
        const std::int64_t half = geometry.halfFrameSize;
        std::vector<std::pair<std::int64_t, double>> release;
        // The centres have to rise, because the look-ahead carries its scores on from one call to
        // the next.
        for (std::int64_t centre = click - half; centre <= click + half; centre += 16) {
            lookAhead.Advance(bands.GetSignals(), centre, true);
            const float score = lookAhead.GetBinTransience()[bin];
            const std::int64_t distance = std::abs(centre - click);
            // In mode 2 at 44.1 kHz half a frame is 3312 samples, so the score must be high up to
            // 331 samples from the click and low from 994 on. In between it is left open.
            if (10 * distance <= half) {
                EXPECT_GT(score, 0.9f) << centre - click;
            } else if (10 * distance >= 3 * half) {
                EXPECT_LT(score, 0.05f) << centre - click;
            }
            // Scores near the top aren't decaying yet, and the smallest ones are lost in rounding;
            // neither belongs in the fit.
            if (centre > click && score > 1e-4f && score < 0.5f) release.emplace_back(centre, score);
        }

        // Once the click has left the held span, what is left of it dies away with a time constant of 1 ms.
        ASSERT_GE(release.size(), 4u);
        const auto [start, from] = release.front();
        const auto [end, to] = release.back();
        // For a decay of exp(-t / T) the time constant is the elapsed time over the logarithm of
        // the ratio of the two scores.
        EXPECT_NEAR(static_cast<double>(end - start) / rate / std::log(from / to), 0.001, 0.0002);
    }
}

TEST(FrameAnalyzer, SmoothedMagnitudesForgetATenthOfASecondOfInputAtATime) {
    // The first two rows differ in the hop alone. To forget at the same speed in seconds, a frame
    // must keep exp(-290 / 4410), about 0.94, at the long hop and about 0.98 at the short one.
    const struct {
        int mode, rate, inputHop;
        bool passage;
        double wantSeconds;
    } cases[] = {{2, 44100, 290, false, 0.1}, {2, 44100, 97, false, 0.1}, {4, 48000, 150, true, 0.05}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", hop " << c.inputHop);
        const auto geometry = FrameGeometry::For(c.mode, 1, c.rate);
        const Samples input = Concatenated({Sine(c.rate / 2, 1000, c.rate, 0.5), Silence(2 * c.rate)});
        const float* channels[] = {input.data()};
        BandInput bands;
        bands.InitWhole(geometry, 1024, channels, static_cast<int>(input.size()));
        FrameAnalyzer analyzer;
        analyzer.Init(geometry);
        Frame frame;
        frame.geometry = geometry;
        frame.isFirst = false;
        // No scheduler runs here, so the planned hop has to match the step of the loop below.
        frame.plan.inputHop = c.inputHop;
        frame.plan.state = c.passage ? TransientState::kTransient : TransientState::kNormal;
        ChannelSpectrum spectrum;
        spectrum.Init(geometry.numBins);

        // Once the whole frame has passed the tone's end, nothing new comes in and the memory decays alone.
        const std::int64_t first = c.rate / 2 + geometry.halfFrameSize + c.rate / 10;
        const int toneBin = geometry.BinOf(1000);
        std::vector<std::pair<std::int64_t, double>> decay;
        // The loop starts at the beginning of the tone, so that the memory has filled up before
        // its decay is measured.
        for (; frame.inputPos < first + c.rate / 2; frame.inputPos += c.inputHop) {
            analyzer.Analyze(frame, bands.GetSignals(), 0, spectrum);
            if (frame.inputPos >= first)
                decay.emplace_back(frame.inputPos, spectrum.smoothedMagnitude[toneBin]);
        }
        const auto [start, from] = decay.front();
        const auto [end, to] = decay.back();
        ASSERT_GT(to, 0);
        EXPECT_NEAR(static_cast<double>(end - start) / c.rate / std::log(from / to), c.wantSeconds,
                    0.02 * c.wantSeconds);
    }
}

}  // namespace
}  // namespace dsp::stretch::dezido
