#pragma once

#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/stretch/dezido/detail/lcg_random.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/band_input.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/channel_aligner.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/frame.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/frame_analyzer.h>

#include <span>

namespace dsp::stretch::dezido {

/// Keeps stretched noise from turning tonal, by giving the flat parts of the spectrum fresh phases.
///
/// At the nominal hops these come from analysed noise, so that successive frames fit together; at other hops
/// they are random. Every stream draws the same sequence. Only Init() allocates.
class NoisePhases {
public:
    /// Analyses the noise as the stream will be analysed, in frames `synthesisHop` apart.
    void Init(const FrameGeometry& geometry, int synthesisHop, BandInput& splitter, FrameAnalyzer& analyzer);

    /// Acts only on stretched frames, and not in a passage or around a shortened one.
    void Process(const Frame& frame, float noiseAmount, ChannelAligner& channels,
                 std::span<ChannelSpectrum> spectra);

private:
    DataTail MakeLoopedNoise(int numChannels, int loopLength, int overhang);
    void RampToNoisiness(float noiseAmount, float* ratios) const;
    void BlendWithTable(float severity, float noiseAmount, ChannelAligner& channels,
                        std::span<ChannelSpectrum> spectra);
    void Jitter(float severity, float noiseAmount, ChannelAligner& channels,
                std::span<ChannelSpectrum> spectra);
    void DrawJitter(float severity);

    /// The bins that are treated.
    int firstBin_ = 0;
    int numBins_ = 0;

    /// Rises with frequency from 0 towards 1.
    BinValues tiltCurve_;

    /// Rows of numBins_ phases, for up to two channels.
    DataTail table_;
    int nextRow_ = 0;
    utility::LcgRandom random_;

    /// For each channel and bin of the present frame.
    DataTail phases_;
    DataTail weights_;
};

}  // namespace dsp::stretch::dezido
