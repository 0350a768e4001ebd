/*
 * Analyses one frame of one channel in up to two passes. With several bands, a first pass
 * transforms their sum under the longest window and feeds the smoothed magnitudes; the second
 * transforms the separately windowed bands into magnitudes and phases, from which the peaks are
 * then found. Both passes work in the same frame and bin buffers, so neither can rely on what the
 * other left there.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/frame_analyzer.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/stretch/dezido/detail/analysis_helpers.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/peaks.h>

#include <algorithm>

namespace dsp::stretch::dezido {
namespace {

namespace vec = kivaccelerate::utility;

constexpr float kSmallestMagnitude = 1e-12f;
constexpr float kSmoothingSeconds = 0.1f;
constexpr float kPassageSmoothingSeconds = 0.05f;

}  // namespace

void FrameAnalyzer::Init(const FrameGeometry& geometry) {
    geometry_ = geometry;
    windows_ = MakeAnalysisWindows(geometry);
    fft_.SetSize(geometry.fftSize);
    scratch_.resize(geometry.frameSize);
    frameBuffer_.resize(geometry.fftSize);
    bins_.resize(2 * geometry.numBins);
}

void FrameAnalyzer::Analyze(const Frame& frame, const BandSignals& input, int channel,
                            ChannelSpectrum& spectrum) {
    if (!geometry_.IsSingleBand()) SmoothMagnitude(frame, input, channel, spectrum.smoothedMagnitude);
    Transform(input, channel, frame.inputPos, spectrum.magnitude.data(), spectrum.phase.data());
    vec::Threshold_LT_InPlace(geometry_.binLimit, spectrum.magnitude.data(), kSmallestMagnitude);
    if (!frame.isFirst) FindPeaks(geometry_.binLimit, spectrum);
}

void FrameAnalyzer::Transform(const BandSignals& input, int channel, std::int64_t centre, float* magnitude,
                              float* phase) {
    // The bands are added up in the buffer, and windows shorter than the FFT leave a gap in its
    // middle, so it has to start from silence.
    vec::Zero(frameBuffer_.size(), frameBuffer_.data());
    for (int band = 0; band < input.GetNumBands(); ++band) AddWindowedBandFrame(input, channel, band, centre);
    fft_.Forward(frameBuffer_.data(), bins_.data());
    vec::CartToPolar(geometry_.binLimit, kivaccelerate::AsComplex(bins_.data()), magnitude, phase);
}

/// The centre goes to index 0 and the earlier half to the buffer's end, so that phases refer to the centre.
void FrameAnalyzer::AddWindowedBandFrame(const BandSignals& input, int channel, int band,
                                         std::int64_t centre) {
    // With a half of 4 and an FFT of 16, samples 4 to 7 land at 0 to 3, and samples 0 to 3 at 12
    // to 15.
    const int half = windows_[band].length / 2;
    const float* const windowCentre = &windows_[band].samples[geometry_.halfFrameSize];
    const float* const samples =
        input.ReadBand(band, channel, centre - half, std::span{scratch_}.first(2 * half));
    vec::AddProduct(half, samples + half, windowCentre, frameBuffer_.data());
    vec::AddProduct(half, samples, windowCentre - half, &frameBuffer_[geometry_.fftSize - half]);
}

void FrameAnalyzer::SmoothMagnitude(const Frame& frame, const BandSignals& input, int channel,
                                    BinValues& smoothed) {
    // This frame starts at index 0 instead of being split around its centre. That changes only the
    // phases, which are dropped here.
    const float* const samples = input.ReadSum(channel, frame.inputPos - geometry_.halfFrameSize, scratch_);
    vec::Mul(geometry_.frameSize, samples, windows_.front().samples.data(), frameBuffer_.data());
    std::fill(frameBuffer_.begin() + geometry_.frameSize, frameBuffer_.end(), 0.0f);
    fft_.Forward(frameBuffer_.data(), bins_.data());

    // The spectrum is already in bins_, so the frame buffer is free to take the magnitudes.
    float* const magnitude = frameBuffer_.data();
    vec::Magnitude(smoothed.size(), kivaccelerate::AsComplex(bins_.data()), magnitude);
    const float seconds = frame.InPassage() ? kPassageSmoothingSeconds : kSmoothingSeconds;
    // The planned hop can be 0 or negative, which would give an infinite or negative rate. A hop
    // of 480 at 48 kHz gives 100 frames a second.
    const float frameRate = geometry_.HopRate(std::max<std::int64_t>(1, frame.plan.inputHop));
    SmoothTowards(magnitude, AudioProcessor::TimeToIirA(seconds, frameRate), smoothed);
}

}  // namespace dsp::stretch::dezido
