/*
 * Turns blocks of samples into overlapping windowed spectra and adds the inverse frames back up
 * into blocks. Init() designs the two windows and SetMode() sets the channel count; whichever
 * comes second completes the buffers and the band edges. Between calls a channel carries two
 * stretches of W - H samples: the latest input, which the next frames still reach back to, and the
 * output tail that earlier frames left for later blocks. All channels share one FFT and one frame
 * buffer, which analysis and synthesis both overwrite.
 */
#include <zerizizerid/fft/internal/oversampled_filterbank.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/utils/detail/cosine_windows.h>
#include <zerizizerid/utils/detail/sinc.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <numeric>

namespace dsp::filters {
namespace {

namespace vec = kivaccelerate::utility;
using std::numbers::pi;

/// Fills `window` with shape(angle), the angle going once round in steps that start half a sample in.
template <typename Shape>
void SampleTurn(std::span<float> window, Shape shape) {
    // The half-sample start places the angles evenly about the middle: 4 samples get 45, 135, 225
    // and 315 degrees.
    const double step = 2 * pi / static_cast<double>(window.size());
    for (std::size_t i = 0; i < window.size(); ++i)
        window[i] = static_cast<float>(shape((static_cast<double>(i) + 0.5) * step));
}

void DesignSincPair(std::span<float> analysis, std::span<float> synthesis, float synthesisScale) {
    constexpr double kKaiserBeta = 14.0;
    constexpr int kUnitMean = 1;
    const auto length = static_cast<double>(analysis.size());
    SampleTurn(analysis, detail::HannAt);
    for (std::size_t i = 0; i < analysis.size(); ++i) {
        const double x = (static_cast<double>(i) + 0.5 - (length - 1) / 2) * 4 * pi / length;
        analysis[i] *= static_cast<float>(detail::Sinc(x));
    }
    std::ranges::fill(synthesis, 1.0f);
    AudioProcessor::ApplyKaiserWindow(synthesis.data(), static_cast<int>(synthesis.size()), kKaiserBeta,
                                      kUnitMean);
    vec::MulConstant_InPlace(synthesis.size(), synthesis.data(), synthesisScale);
}

void DesignWindows(float shape, std::span<float> analysis, std::span<float> synthesis, float synthesisScale) {
    // A shape of 0 or more is itself the alpha; the negative shapes are markers compared exactly.
    // The sinc pair returns early because it fills both windows itself, while the others use one
    // window twice, so their product is its square.
    if (shape >= 0) {
        std::ranges::fill(analysis, 1.0f);  // An odd length keeps this at its middle.
        AudioProcessor::KBDWindow(analysis.data(), static_cast<int>(analysis.size()), shape);
    } else if (shape == OversampledFilterbank::kHann) {
        SampleTurn(analysis, detail::HannAt);
    } else if (shape == OversampledFilterbank::kBlackman) {
        SampleTurn(analysis, detail::BlackmanAt);
    } else {
        DesignSincPair(analysis, synthesis, synthesisScale);
        return;
    }
    std::ranges::copy(analysis, synthesis.begin());
}

/// Moves `samples` to the front by up to `frames`, and returns the place that this frees at the end.
std::span<float> DropOldest(std::span<float> samples, int frames) {
    // shift_left() returns the end of the samples it kept. With 5 samples and 2 frames, 3 move to
    // the front and the last 2 places are freed. With 5 or more frames it moves nothing and
    // returns the beginning, so the whole span counts as freed.
    return {std::shift_left(samples.begin(), samples.end(), frames), samples.end()};
}

}  // namespace

void OversampledFilterbank::SetMode(int numChannels, int sampleRate, int maxBlockSize) {
    numChannels_ = numChannels;
    sampleRate_ = sampleRate;
    maxBlockSize_ = maxBlockSize;
    // Before Init() there is no window length or FFT size to work from; Init() then does both
    // steps itself, with the channel count and rate stored above.
    if (fftSize_ > 0) {
        SizeHistories();
        ComputeBandEdges();
    }
    Reset();
}

void OversampledFilterbank::Reset() {
    for (Samples& history : inputHistories_) std::ranges::fill(history, 0.0f);
    for (Samples& pending : pendingOutputs_) std::ranges::fill(pending, 0.0f);
}

float OversampledFilterbank::Init(unsigned fftSize, unsigned hopSize, float windowShape,
                                  unsigned windowLength) {
    fftSize_ = static_cast<int>(fftSize);
    hopSize_ = static_cast<int>(hopSize);
    windowLength_ = windowLength == kWholeFFTSize ? fftSize_ : static_cast<int>(windowLength);
    assert(1 <= hopSize_ && hopSize_ <= windowLength_ && windowLength_ <= fftSize_);

    fft_.SetSize(fftSize_);
    frame_.resize(fftSize_);
    SizeHistories();
    ComputeBandEdges();
    // The window designs take their length from the spans, so the buffers must have their final
    // size first.
    analysisWindow_.resize(windowLength_);
    synthesisWindow_.resize(windowLength_);
    DesignWindows(windowShape, analysisWindow_, synthesisWindow_, SynthesisScale());
    NormalizeWindows();
    return SynthesisScale();
}

float OversampledFilterbank::SynthesisScale() const {
    // With W = 1024 and H = 256 this is 0.5.
    return 2.0f * static_cast<float>(hopSize_) / static_cast<float>(windowLength_);
}

void OversampledFilterbank::SizeHistories() {
    // W - H is the most that a frame can reach back before its block, and also the most that it
    // can spill past the end of one, so both buffers have the same size.
    inputHistories_.assign(numChannels_, Samples(GetLatency()));
    pendingOutputs_ = inputHistories_;
}

void OversampledFilterbank::ComputeBandEdges() {
    const auto rate = static_cast<float>(sampleRate_);
    const auto size = static_cast<float>(fftSize_);
    const int bins = fftSize_ / 2 + 1;
    lowerBandEdges_.resize(bins);
    upperBandEdges_.resize(bins);
    for (int k = 0; k < bins; ++k) {
        // Bin k is centred on k * rate / N and reaches half a bin to either side: at 48000 Hz and
        // N = 1024, bin 1 runs from about 23.4 to 70.3 Hz.
        lowerBandEdges_[k] = rate * (static_cast<float>(k) - 0.5f) / size;
        upperBandEdges_[k] = rate * (static_cast<float>(k) + 0.5f) / size;
    }
    // The outer bins would reach below 0 Hz and above half the sample rate, so they are cut there.
    lowerBandEdges_.front() = 0.0f;
    upperBandEdges_.back() = 0.5f * rate;
}

void OversampledFilterbank::NormalizeWindows() {
    // The products of the two windows then add up to the hop, for an average gain of 1.
    const float products =
        std::inner_product(analysisWindow_.begin(), analysisWindow_.end(), synthesisWindow_.begin(), 0.0f);
    // This brings the sum of the products to W/2, and the factor 2H/W below then brings it to H.
    // For W = 1024 and H = 256 that is 512, then 256: a mean product of 0.25 over the 4 frames
    // that cover a sample. Any scale already in either window cancels out.
    vec::MulConstant_InPlace(windowLength_, analysisWindow_.data(),
                             0.5f * static_cast<float>(windowLength_) / products);
    vec::MulConstant_InPlace(windowLength_, synthesisWindow_.data(), SynthesisScale());
}

void OversampledFilterbank::Analyze(const float* const* in, int frames, float* const* spectra, int inOffset,
                                    int spectraOffset) {
    if (frames < 1) return;
    const kivaccelerate::DenormalGuard guard;
    for (std::size_t c = 0; c < inputHistories_.size(); ++c)
        AnalyzeChannel(in[c] + inOffset, frames, spectra[c] + spectraOffset, inputHistories_[c]);
}

void OversampledFilterbank::AnalyzeChannel(const float* in, int frames, float* spectra, Samples& history) {
    const float* window = analysisWindow_.data();
    // Once per call is enough, since the loop writes only the first W samples of the frame. It
    // can't be left out, as synthesis fills all N.
    std::fill(frame_.begin() + windowLength_, frame_.end(), 0.0f);
    for (int end = hopSize_; end <= frames; end += hopSize_, spectra += SpectrumFloats()) {
        // A frame ends at `end`; what the block can't supply comes from the end of the history.
        // With W = 1024 and H = 256, the first frame takes 768 old and 256 new samples, the second
        // 512 of each, and from the fourth on all are new. As `end` is at least H, `old` never
        // exceeds the history's length.
        const int fresh = std::min(end, windowLength_);
        const int old = windowLength_ - fresh;
        vec::Mul(old, history.data() + (GetLatency() - old), window, frame_.data());
        vec::Mul(fresh, in + (end - fresh), window + old, frame_.data() + old);
        fft_.Forward(frame_.data(), spectra);
    }
    // Only now may the history move on, because the frames above read it as it was before this
    // block. The input is read again here, after the spectra are written, so the two must not
    // overlap.
    const std::span freed = DropOldest(history, frames);
    std::copy(in + frames - freed.size(), in + frames, freed.begin());
}

void OversampledFilterbank::Synthesize(float* const* out, int frames, const float* const* spectra,
                                       int outOffset, int spectraOffset) {
    if (frames < 1) return;
    const kivaccelerate::DenormalGuard guard;
    for (std::size_t c = 0; c < pendingOutputs_.size(); ++c)
        SynthesizeChannel(out[c] + outOffset, frames, spectra[c] + spectraOffset, pendingOutputs_[c]);
}

void OversampledFilterbank::SynthesizeChannel(float* out, int frames, const float* spectra,
                                              Samples& pending) {
    // The block starts as the tail owed by earlier frames, followed by silence where that tail is
    // shorter than the block. The frames below are added on top.
    std::fill(std::copy_n(pending.data(), std::min(GetLatency(), frames), out), out + frames, 0.0f);
    // The shift makes `pending` start at the end of this block, which is where the tails below are
    // added. Whatever a short block did not use stays in front for the next one.
    std::ranges::fill(DropOldest(pending, frames), 0.0f);

    const float* window = synthesisWindow_.data();
    for (int start = 0; start + hopSize_ <= frames; start += hopSize_, spectra += SpectrumFloats()) {
        fft_.Inverse(spectra, frame_.data());
        // The part of the frame within the block goes to the output and the rest to `pending`.
        // With W = 1024, H = 256 and 512 frames, the first frame splits 512 and 512, the second
        // 256 and 768. At least H samples always fall inside, so the tail fits W - H.
        const int inside = std::min(windowLength_, frames - start);
        vec::AddProduct(inside, frame_.data(), window, out + start);
        vec::AddProduct(windowLength_ - inside, frame_.data() + inside, window + inside, pending.data());
    }
}

}  // namespace dsp::filters
