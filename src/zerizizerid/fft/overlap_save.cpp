/*
 * Runs a stream through overlapping windowed frames and joins the processed frames again.
 * Process() cuts each block into pieces of at most 2H samples, feeds them to the input ring and,
 * once N samples are waiting, lets ProcessFrame() take one frame; the result reaches the caller
 * through the output ring. OnAudio() transforms channels in pairs, one as the real and one as the
 * imaginary part, around a single OnSpectrum() call. The hop must be settled before the buffers
 * are sized, and Resume() must precede the first frame, since its zeroes in both rings set the
 * latency.
 */
#include <zerizizerid/fft/overlap_save.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/fft/joint_spectrum.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace dsp {
namespace {

namespace vec = kivaccelerate::utility;

// From 4 up, the fallback hop of N/4 is at least 1, so the pieces in Process() have a length and
// its loop ends.
constexpr int kSmallestFFTSize = 4;
constexpr int kForward = 1;
constexpr int kInverse = -1;

}  // namespace

OverlapSave::OverlapSave(int fftSize, int channels, int prefill, int hop, FFTWindowType type) {
    Init(fftSize, channels, prefill, hop, type);
}

void OverlapSave::Init(int fftSize, int channels, int prefill, int hop, FFTWindowType type) {
    fftSize_ = std::max(fftSize, 0);
    numChannels_ = std::max(channels, 0);
    pairedChannels_ = numChannels_ + numChannels_ % 2;
    windowType_ = type;
    firstFrame_ = true;
    windowsReady_ = false;
    SetGeometry(prefill, hop);
    ComputeFades();

    fft_.plan.Init(fftSize_);
    for (auto* array : {&analysisWindow_, &synthesisWindow_, &pairRe_, &pairIm_})
        array->assign(fftSize_, 0.0f);
    for (DataTail* store : {&frameBuffers_, &spectrumRe_, &spectrumIm_})
        store->SetMode(pairedChannels_, 0, fftSize_);
    overlapBuffers_.SetMode(numChannels_, 0, hop_);
    inputRing_.Allocate(numChannels_, 2 * fftSize_);
    outputRing_.Allocate(numChannels_, 2 * fftSize_);
    ordinary_.Reserve(static_cast<std::size_t>(numChannels_), static_cast<std::size_t>(2 * hop_));
    inputCursors_.resize(numChannels_);
    outputCursors_.resize(numChannels_);
}

void OverlapSave::SetGeometry(int prefill, int hop) {
    prefill_ = std::max(prefill, 0);
    // H <= P keeps the faded samples in front of P inside the frame, and (N - P) / 2 does so for
    // those behind it. With N = 1024, P = 100 and a hop of 600 the limits are 100 and 462, so H
    // becomes 100.
    hop_ = std::min({hop, prefill_, (fftSize_ - prefill_) / 2});
    if (hop_ < 1) prefill_ = hop_ = fftSize_ / 4;
}

void OverlapSave::ComputeFades() {
    using std::numbers::pi;
    fadeIn_.resize(hop_);
    fadeOut_.resize(hop_);
    for (int i = 0; i < hop_; ++i) {
        // Raised cosines that add up to 1 at each index. For a hop of 4, fadeIn_ is 0, 0.146, 0.5,
        // 0.854 and fadeOut_ is 1, 0.854, 0.5, 0.146.
        const double angle = pi * i / hop_;
        fadeIn_[i] = static_cast<float>((std::sin(angle - pi / 2) + 1) / 2);
        fadeOut_[i] = static_cast<float>((std::sin(angle + pi / 2) + 1) / 2);
    }
}

void OverlapSave::SetScaler(float forward, float inverse) {
    forwardScale_ = forward;
    inverseScale_ = inverse;
}

void OverlapSave::ComputeWindow() {
    constexpr double kKaiserAttenuationDb = 140.0;
    const unsigned flags = static_cast<unsigned>(windowType_) | fftwindow::kWhole | fftwindow::kFloat;
    GetFFTWindow(analysisWindow_.data(), fftSize_, 1.0, flags, kKaiserAttenuationDb);
    GetFFTWindow(synthesisWindow_.data(), fftSize_, 1.0, flags | fftwindow::kReciprocal,
                 kKaiserAttenuationDb);
    vec::MulConstant_InPlace(fftSize_, synthesisWindow_.data(), 1.0f / static_cast<float>(fftSize_));
}

void OverlapSave::Resume() {
    if (fftSize_ < kSmallestFFTSize) return;
    // ComputeWindow() is virtual, and a call made during construction would not reach an override,
    // so the windows are filled here and not in Init().
    if (!windowsReady_) {
        ComputeWindow();
        windowsReady_ = true;
    }
    overlapBuffers_.Reset();
    frameBuffers_.Reset();
    inputRing_.Reset();
    // Puts the first input sample at position P of the first frame, where the output taken from
    // that frame begins. The N zeroes below are then the whole lag.
    inputRing_.FillZeroes(prefill_);
    outputRing_.Reset();
    outputRing_.FillZeroes(fftSize_);
    firstFrame_ = true;
    DSPProcess::Start();
}

void OverlapSave::SetIOConfig(int numChannels, float /*sampleRate*/) {
    streamChannels_ = numChannels;
}

void OverlapSave::Process(float** in, float** out, int, int frames) {
    // The host's buffers hold as many channels as its stream has, which may be fewer than these.
    if (fftSize_ < kSmallestFFTSize || streamChannels_ < numChannels_) return;
    if (!windowsReady_) Resume();

    const kivaccelerate::DenormalGuard guard;
    for (int done = 0; done < frames;) {
        // A piece of at most 2H samples makes at most one frame due, so one ProcessFrame() per
        // pass keeps up.
        const int chunk = std::min(2 * hop_, frames - done);
        for (int c = 0; c < numChannels_; ++c) inputCursors_[c] = in[c] + done;
        // The ring keeps what it is given, so a bad sample becomes silence on the way in. The ring only
        // reads through the pointers.
        const float* const* admitted = ordinary_.Admit(
            inputCursors_.data(), static_cast<std::size_t>(numChannels_), static_cast<std::size_t>(chunk));
        inputRing_.Write(const_cast<float**>(admitted), 0, numChannels_, chunk);
        if (inputRing_.CanBeRead() >= fftSize_) ProcessFrame();

        assert(outputRing_.CanBeRead() >= chunk);
        for (int c = 0; c < numChannels_; ++c) outputCursors_[c] = out[c] + done;
        outputRing_.Read(outputCursors_.data(), numChannels_, chunk, chunk);
        done += chunk;
    }
}

void OverlapSave::Process(float* in, float* out, int frames) {
    // One pointer holds one channel, and the others would be read from beyond it.
    if (numChannels_ != 1) return;
    Process(&in, &out, 1, frames);
}

void OverlapSave::ProcessFrame() {
    float** frames = frameBuffers_.GetPointer();
    inputRing_.Read(frames, numChannels_, fftSize_, 2 * hop_);
    OnAudio(frames, numChannels_, fftSize_, false);

    // Frames are 2H apart, so this frame's samples from P - H cover the same input as the last
    // frame's from P + H. The faded H must go out before the middle H, and before the new tail
    // replaces the old one. The first frame has no predecessor and yields only H samples.
    if (!firstFrame_) {
        CrossFadeIntoOverlap();
        outputRing_.Write(overlapBuffers_.GetPointer(), 0, numChannels_, hop_);
    }
    outputRing_.Write(frames, prefill_, numChannels_, hop_);
    for (int c = 0; c < numChannels_; ++c)
        std::copy_n(frames[c] + prefill_ + hop_, hop_, overlapBuffers_.GetPointer()[c]);
    firstFrame_ = false;
}

void OverlapSave::CrossFadeIntoOverlap() {
    for (int c = 0; c < numChannels_; ++c) {
        float* overlap = overlapBuffers_.GetPointer()[c];
        vec::Mul_InPlace(hop_, fadeOut_.data(), overlap);
        vec::AddProduct(hop_, fadeIn_.data(), frameBuffers_.GetPointer()[c] + prefill_ - hop_, overlap);
    }
}

void OverlapSave::OnAudio(float** frames, int, int, bool subtract) {
    for (int c = 0; c < pairedChannels_; c += 2) AnalyzePair(frames, c);
    OnSpectrum(spectrumRe_.GetPointer(), spectrumIm_.GetPointer(), numChannels_, fftSize_ / 2 + 1);
    for (int c = 0; c < pairedChannels_; c += 2) SynthesizePair(frames, c, subtract);
}

void OverlapSave::OnSpectrum(float** re, float** im, int channels, int bins) {
    if (bins < 1) return;
    // N = 1024 gives 513 bins and a first cleared bin of 65, so bins 0 to 64 stay.
    const int firstCleared = bins / 8 + 1;
    for (int c = 0; c < channels; ++c) {
        std::fill(re[c] + firstCleared, re[c] + bins, 0.0f);
        std::fill(im[c] + firstCleared, im[c] + bins, 0.0f);
    }
}

void OverlapSave::AnalyzePair(float** frames, int channel) {
    // With an odd count the last channel is its own partner. Of three channels, 2 is paired with
    // 2; the duplicate's spectrum uses the spare channel 3, which OnSpectrum() is not told about
    // and SynthesizePair() does not write back.
    const int partner = std::min(channel + 1, numChannels_ - 1);
    vec::Mul(fftSize_, frames[channel], analysisWindow_.data(), pairRe_.data());
    vec::Mul(fftSize_, frames[partner], analysisWindow_.data(), pairIm_.data());
    fft_.plan.FFT(pairRe_.data(), pairIm_.data(), kForward);
    ScalePair(forwardScale_);
    SplitComplexSpectrumToLR(pairRe_.data(), pairIm_.data(), channel, spectrumRe_.GetPointer(),
                             spectrumIm_.GetPointer(), fftSize_);
}

void OverlapSave::SynthesizePair(float** frames, int channel, bool subtract) {
    CombineLRSpectrumToComplex(channel, spectrumRe_.GetPointer(), spectrumIm_.GetPointer(), pairRe_.data(),
                               pairIm_.data(), fftSize_);
    ScalePair(inverseScale_);
    fft_.plan.FFT(pairRe_.data(), pairIm_.data(), kInverse);

    const auto writeBack = [&](float* processed, float* frame) {
        // For `subtract` the windowed result stays in the pair buffer, because the frame still
        // holds the input it is taken from.
        vec::Mul(fftSize_, processed, synthesisWindow_.data(), subtract ? processed : frame);
        if (subtract) vec::Sub(fftSize_, frame, processed, frame);
    };
    writeBack(pairRe_.data(), frames[channel]);
    if (channel + 1 < numChannels_) writeBack(pairIm_.data(), frames[channel + 1]);
}

void OverlapSave::ScalePair(float gain) {
    if (gain == 1.0f) return;
    vec::MulConstant_InPlace(fftSize_, pairRe_.data(), gain);
    vec::MulConstant_InPlace(fftSize_, pairIm_.data(), gain);
}

}  // namespace dsp
