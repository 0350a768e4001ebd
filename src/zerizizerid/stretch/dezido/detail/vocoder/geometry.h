#pragma once

#include <cstdint>

namespace dsp::stretch::dezido {

/// The sizes that the vocoder's mode and sample rate fix for a whole stream, in samples and bins.
struct FrameGeometry {
    /// The most crossover bands, each of which is analysed with a window of its own.
    static constexpr int kNumBands = 4;

    /// From this mode on there is one band, half the frame, and nothing above 14 kHz.
    static constexpr int kFirstSingleBandMode = 10;

    static FrameGeometry For(int mode, int numChannels, int sampleRate);

    bool IsSingleBand() const { return mode >= kFirstSingleBandMode; }
    float Rate() const { return static_cast<float>(sampleRate); }

    /// The bin nearest to `hz`, which may lie beyond the spectrum.
    int BinOf(float hz) const;
    float HzOf(int bin) const { return static_cast<float>(bin) * Rate() / static_cast<float>(fftSize); }

    /// How many hops of this length there are in a second; infinite for a hop of 0.
    float HopRate(std::int64_t hop) const { return Rate() / static_cast<float>(hop); }

    int mode = 0;
    int numChannels = 0;
    int sampleRate = 0;

    /// A frame reaches from its centre less halfFrameSize up to, but without, its centre plus halfFrameSize.
    int frameSize = 0;
    int halfFrameSize = 0;
    int fftSize = 0;
    int numBins = 0;

    /// The bins from here on are neither analysed nor synthesised.
    int binLimit = 0;
};

/// How the frames advance at one time ratio while no transient is near.
struct NominalHops {
    static NominalHops For(const FrameGeometry& geometry, double timeRatio);

    /// The same, with the shorter transient span that a stream has until its first change of ratio.
    static NominalHops AtStart(const FrameGeometry& geometry, double timeRatio);

    /// In samples, at least 1.
    int analysisHop = 1;
    int synthesisHop = 1;
    double exactSynthesisHop = 1;

    /// How many frames cover an input sample, and the most frames on either side of an onset that are played
    /// at their own speed. Strong compression in a single-band mode makes both 0.
    int overlapCount = 0;
    int transientSpanFrames = 0;
};

}  // namespace dsp::stretch::dezido
