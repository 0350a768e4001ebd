/*
 * Derives the vocoder's fixed sizes from the mode and the sample rate, and from those sizes and a
 * time ratio the hops between frames. The geometry has to be complete first, since the hops are
 * fractions of its frame size. Lengths are rounded on the way, and later values build on the
 * rounded ones.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/geometry.h>

#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>
#include <zerizizerid/utils/power_of_two.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace dsp::stretch::dezido {
namespace {

constexpr float kFrameSeconds = 0.15f;
constexpr int kFrameGranule = 32;
constexpr int kSmallestFft = 16;
constexpr float kMultibandPadding = 1.2f;
constexpr float kSingleBandLimitHz = 14000;

/// The part of a frame that counts towards the overlap.
constexpr float kEffectiveFrameShare = 0.7f;
constexpr std::array kSingleBandHopDivisors{3, 4, 6};

/// The span of a transient, as a share of the overlapping frames.
constexpr float kSpanShare = 0.7f;
constexpr float kSingleBandSpanShare = 1.4f;

// Modes 0, 1 and 2 divide by 4, 8 and 16. The single-band modes 10 and 11 divide by 3 and 4, and
// those from 12 on by 6.
int HopDivisor(const FrameGeometry& geometry) {
    if (!geometry.IsSingleBand()) return 4 << geometry.mode;
    const auto grade = static_cast<std::size_t>(geometry.mode - FrameGeometry::kFirstSingleBandMode);
    return kSingleBandHopDivisors[std::min(grade, kSingleBandHopDivisors.size() - 1)];
}

int RoundToHop(double samples) {
    return std::max(1, RoundToInt32(static_cast<float>(samples)));
}

// Compression shortens the span by the root of the ratio, so 0.25 halves it; stretching leaves it
// alone.
float SpanScale(double timeRatio) {
    return std::min(1.0f, std::sqrt(static_cast<float>(timeRatio)));
}

}  // namespace

FrameGeometry FrameGeometry::For(int mode, int numChannels, int sampleRate) {
    FrameGeometry g{.mode = mode, .numChannels = numChannels, .sampleRate = sampleRate};
    const int nominalSize = static_cast<int>(g.Rate() * kFrameSeconds) / (g.IsSingleBand() ? 2 : 1);
    // Rounds to the nearest multiple of 32, which also keeps the half frame whole. At 48 kHz a
    // multiband frame has 7200 samples, and a single-band one goes from 3600 to 3616.
    g.frameSize = (nominalSize + kFrameGranule / 2) / kFrameGranule * kFrameGranule;
    g.halfFrameSize = g.frameSize / 2;

    const float paddedSize = static_cast<float>(g.frameSize) * (g.IsSingleBand() ? 1 : kMultibandPadding);
    g.fftSize = NextPowerOfTwo(std::max(kSmallestFft, static_cast<int>(std::ceil(paddedSize))));
    g.numBins = g.fftSize / 2 + 1;

    const int limitBin = SaturatingCast(static_cast<float>(g.fftSize) * kSingleBandLimitHz / g.Rate());
    // At low sample rates 14 kHz lies beyond the spectrum, and the number of bins is the limit.
    g.binLimit = g.IsSingleBand() ? std::min(g.numBins, limitBin) : g.numBins;
    return g;
}

int FrameGeometry::BinOf(float hz) const {
    return RoundToInt32(static_cast<float>(fftSize) * hz / Rate());
}

NominalHops NominalHops::For(const FrameGeometry& geometry, double timeRatio) {
    const float effectiveFrame = kEffectiveFrameShare * static_cast<float>(geometry.frameSize);
    const int baseHop = RoundToHop(effectiveFrame / static_cast<float>(HopDivisor(geometry)));
    // The base hop is kept on the output side when stretching, and on the input side when a
    // multiband mode compresses. A base hop of 1260 gives 630 in and 1260 out at ratio 2, but 1260
    // in and 630 out at ratio 0.5.
    const bool holdsOutputHop = timeRatio >= 1 || geometry.IsSingleBand();

    NominalHops hops;
    hops.analysisHop = holdsOutputHop ? RoundToHop(baseHop / timeRatio) : baseHop;
    hops.exactSynthesisHop = hops.analysisHop * timeRatio;
    // Only the rounded hop is whole; the exact one keeps the ratio, so that positions summed from
    // it do not drift.
    hops.synthesisHop = RoundToHop(hops.exactSynthesisHop);
    hops.overlapCount = RoundToInt32(effectiveFrame / static_cast<float>(hops.analysisHop));
    hops.transientSpanFrames = RoundToInt32(SpanScale(timeRatio) * static_cast<float>(hops.overlapCount) *
                                            (geometry.IsSingleBand() ? kSingleBandSpanShare : kSpanShare));
    return hops;
}

NominalHops NominalHops::AtStart(const FrameGeometry& geometry, double timeRatio) {
    NominalHops hops = For(geometry, timeRatio);
    // Differs from For() only in the single-band modes, whose span share is 0.7 here instead of
    // 1.4.
    hops.transientSpanFrames =
        RoundToInt32(kSpanShare * SpanScale(timeRatio) * static_cast<float>(hops.overlapCount));
    return hops;
}

}  // namespace dsp::stretch::dezido
