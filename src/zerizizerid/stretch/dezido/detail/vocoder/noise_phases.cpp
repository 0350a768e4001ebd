/*
 * Gives the noise-like bins of stretched frames other synthesis phases and raises their magnitudes
 * to match. Init() analyses a loop of generated noise into a table of phases, one row per
 * synthesis hop. Process() then either turns the bins towards the next row, when the output moved
 * by the nominal hop, or adds random offsets to them. Both ways derive a noisiness from the
 * peak-to-valley ratios, which must be set before, and pass their phases through the
 * ChannelAligner. phases_ and weights_ are refilled for each treated frame, while the row and the
 * random state carry over.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/noise_phases.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/phase_propagation.h>

#include <algorithm>
#include <cmath>

namespace dsp::stretch::dezido {
namespace {

namespace vec = kivaccelerate::utility;

constexpr std::uint32_t kSeed = 1;
constexpr int kTableRows = 128;
constexpr int kTableChannels = 2;
constexpr float kLowestHz = 150;
constexpr float kTiltExponent = 0.2f;
constexpr float kLeastSeverity = 0.01f;

/// The peak-to-valley ratios of pure noise and of a pure tone, and what each unit of the amount adds to them.
constexpr float kNoisyRatio = 1;
constexpr float kTonalRatio = 2;
constexpr float kTonalRatioPerAmount = 6;

/// Frames with unrelated phases partly cancel; these gains make up for that.
constexpr float kTableGain = 0.5f;
constexpr float kAlignedTableGain = 0.2f;
constexpr float kJitterGain = 6.5f;

constexpr auto kLargestDraw = static_cast<float>(utility::LcgRandom::kMaxInt);
constexpr float kRadiansPerDraw = kTwoPi / kLargestDraw;

/// Within plus and minus kLargestDraw.
float DrawTriangular(utility::LcgRandom& random) {
    // Two statements fix which draw is subtracted. Within one expression C++ leaves the order of
    // the calls open, and the sign could differ between compilers.
    const auto first = static_cast<float>(random.NextInt());
    return first - static_cast<float>(random.NextInt());
}

bool IsTreated(const Frame& frame) {
    if (frame.isFirst || frame.InPassage() || frame.timeRatio <= 1) return false;
    return frame.plan.state == TransientState::kNormal || !frame.HasShortPassage();
}

}  // namespace

void NoisePhases::Init(const FrameGeometry& geometry, int synthesisHop, BandInput& splitter,
                       FrameAnalyzer& analyzer) {
    firstBin_ = geometry.BinOf(kLowestHz);
    numBins_ = geometry.numBins;
    phases_ = weights_ = DataTail(geometry.numChannels, numBins_);
    tiltCurve_.resize(numBins_);
    // The small exponent makes the curve rise fast at the bottom: a bin 1/32 of the way up already
    // has 0.5.
    for (int bin = 0; bin < numBins_; ++bin)
        tiltCurve_[bin] = std::pow(static_cast<float>(bin) / static_cast<float>(numBins_), kTiltExponent);

    // The last row starts 127 hops in and spans a whole frame, hence the overhang of one frame
    // beyond the loop.
    const DataTail noise =
        MakeLoopedNoise(geometry.numChannels, kTableRows * synthesisHop, geometry.frameSize);
    const BandSignals bands = splitter.Split(noise.GetPointer(), noise.GetMaxBlockSize());
    table_ = DataTail(std::min(geometry.numChannels, kTableChannels), kTableRows * numBins_);
    BinValues magnitude(numBins_);
    for (int c = 0; c < table_.GetNumChannels(); ++c)
        for (int row = 0; row < kTableRows; ++row)
            analyzer.Transform(bands, c, row * synthesisHop + geometry.halfFrameSize, magnitude.data(),
                               table_.GetPointer()[c] + row * numBins_);
    nextRow_ = 0;
    // The table has used up draws, so seeding again makes the jitter start at the same point
    // whatever the table's size.
    random_.Seed(kSeed);
}

/// The noise repeats after the table's length, so that the last row leads into the first.
DataTail NoisePhases::MakeLoopedNoise(int numChannels, int loopLength, int overhang) {
    DataTail noise(numChannels, loopLength + overhang);
    random_.Seed(kSeed);
    for (int c = 0; c < std::min(numChannels, kTableChannels); ++c) {
        const std::span<float> samples = noise.GetChannel(c);
        for (float& sample : samples.first(loopLength)) sample = DrawTriangular(random_) / kLargestDraw;
        // Runs upwards, so an overhang longer than the loop goes on repeating it from samples
        // copied just before.
        for (int i = 0; i < overhang; ++i) samples[loopLength + i] = samples[i];
    }
    return noise;
}

void NoisePhases::Process(const Frame& frame, float noiseAmount, ChannelAligner& channels,
                          std::span<ChannelSpectrum> spectra) {
    if (!IsTreated(frame)) return;
    // Equal hops give a severity of 0, by which BlendWithTable() would divide.
    const float severity = std::max(kLeastSeverity, StretchSeverity(frame));
    // The rows were analysed one nominal synthesis hop apart, so they continue each other only
    // when the output has moved by just that.
    if (frame.lastSynthesisHop == frame.hops.synthesisHop)
        BlendWithTable(severity, noiseAmount, channels, spectra);
    else
        Jitter(severity, noiseAmount, channels, spectra);
}

/// Turns peak-to-valley ratios into 1 for noise and 0 for a tone.
void NoisePhases::RampToNoisiness(float noiseAmount, float* ratios) const {
    const float noisy = kNoisyRatio + noiseAmount;
    const float tonal = kTonalRatio + kTonalRatioPerAmount * noiseAmount;
    // With an amount of 1 the ramp falls from a ratio of 2 to one of 8, so 5 gives 0.5. With 0 it
    // lies between 1 and 2.
    for (int bin = firstBin_; bin < numBins_; ++bin)
        ratios[bin] = 1 - (ratios[bin] - noisy) / (tonal - noisy);
    vec::Trim(numBins_ - firstBin_, ratios + firstBin_, ratios + firstBin_, 0.0f, 1.0f);
}

void NoisePhases::BlendWithTable(float severity, float noiseAmount, ChannelAligner& channels,
                                 std::span<ChannelSpectrum> spectra) {
    for (int c = 0; c < std::ssize(spectra); ++c) {
        // With two table channels, channel 0 takes the second and channel 1 the first; a third
        // channel shares with channel 0.
        const int source = (c + 1) % table_.GetNumChannels();
        vec::Copy(numBins_, table_.GetPointer()[source] + nextRow_ * numBins_, phases_.GetPointer()[c]);
    }
    // Moves once per blended frame, after every channel has read the same row. Frames that are
    // jittered or left alone don't use up a row.
    nextRow_ = (nextRow_ + 1) % kTableRows;
    channels.AlignChannelPhases(spectra, phases_.GetPointer(), firstBin_, numBins_);

    const float* const alignment = channels.GetWeights().data();
    for (int c = 0; c < std::ssize(spectra); ++c) {
        ChannelSpectrum& spectrum = spectra[c];
        const float* const noise = phases_.GetPointer()[c];
        float* const noisiness = weights_.GetPointer()[c];
        // A weak stretch or a low bin inflates the ratio and so counts as more tonal. With an
        // amount of 1, a ratio of 1.5 is full noise at a tilt and severity of 1, but at 0.5 each
        // it becomes 6, a noisiness of 1/3.
        for (int bin = firstBin_; bin < numBins_; ++bin)
            noisiness[bin] = spectrum.peakToValley[bin] / (tiltCurve_[bin] * severity);
        RampToNoisiness(noiseAmount, noisiness);

        // Wrapping the difference turns the phase the shorter way: from 3 to -3 radians it goes up
        // by 0.28, not down by 6.
        for (int bin = firstBin_; bin < numBins_; ++bin)
            spectrum.synthesisPhase[bin] +=
                noisiness[bin] * WrapPhase(noise[bin] - spectrum.synthesisPhase[bin]);
        // Full noisiness raises the magnitude by 1.5 at an alignment weight of 0, and by 1.7 at 1.
        for (int bin = firstBin_; bin < numBins_; ++bin)
            spectrum.magnitude[bin] *= 1 + (kTableGain + kAlignedTableGain * alignment[bin]) * noisiness[bin];
    }
}

void NoisePhases::Jitter(float severity, float noiseAmount, ChannelAligner& channels,
                         std::span<ChannelSpectrum> spectra) {
    // The same storage holds the ratios, then the noisiness, and after DrawJitter() the gains.
    // Here tilt and severity don't scale the ratio but the width of the jitter.
    float* const* const gains = weights_.GetPointer();
    for (std::size_t c = 0; c < spectra.size(); ++c) {
        vec::Copy(numBins_, spectra[c].peakToValley.data(), gains[c]);
        RampToNoisiness(noiseAmount, gains[c]);
    }
    DrawJitter(severity);
    channels.AlignChannelPhases(spectra, phases_.GetPointer(), firstBin_, numBins_);

    const float* const alignment = channels.GetWeights().data();
    for (int bin = firstBin_; bin < numBins_; ++bin) {
        float meanGain = 0;
        for (std::size_t c = 0; c < spectra.size(); ++c) meanGain += gains[c][bin];
        meanGain /= static_cast<float>(spectra.size());
        for (std::size_t c = 0; c < spectra.size(); ++c) {
            spectra[c].synthesisPhase[bin] += phases_.GetPointer()[c][bin];
            // The alignment weight draws the channels' gains together: 3 and 1 become 2.5 and 1.5
            // at a weight of 0.5, and both become 2 at 1.
            spectra[c].magnitude[bin] *= gains[c][bin] + (meanGain - gains[c][bin]) * alignment[bin];
        }
    }
}

/// Draws the phases as widely as the noisiness in weights_ asks, and leaves the matching gains in its place.
void NoisePhases::DrawJitter(float severity) {
    for (int bin = firstBin_; bin < numBins_; ++bin) {
        for (int c = 0; c < weights_.GetNumChannels(); ++c) {
            float& weight = weights_.GetPointer()[c][bin];
            const float width = weight * (tiltCurve_[bin] * severity);
            // The offset stays within plus and minus width turns. Both numbers are drawn even for
            // a width of 0, so the sequence advances independently of the signal.
            phases_.GetPointer()[c][bin] = kRadiansPerDraw * width * DrawTriangular(random_);
            // No jitter leaves the gain at 1; a width of 0.2 gives 1.26.
            weight = kJitterGain * width * width + 1;
        }
    }
}

}  // namespace dsp::stretch::dezido
