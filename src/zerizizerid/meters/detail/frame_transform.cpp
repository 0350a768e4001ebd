/*
 * Turns a frame of samples into complex bins: multiply by the window, add dither, transform, add
 * dither again. Configure() has to come first, since it selects the transform and sizes the window
 * and both work buffers that Process() uses. The two dithers keep separate phases, which carry
 * over from frame to frame.
 */
#include <zerizizerid/meters/detail/frame_transform.h>

#include <kivaccelerate/utility.h>

#include <algorithm>

namespace dsp::spectrummeter::detail {
namespace {

namespace vec = kivaccelerate::utility;
using kivaccelerate::FFTOrderFor;

constexpr float kBlackmanAlpha = -0.16f;
constexpr float kKaiserAlpha = 0.006f;
constexpr float kDitherLevel = 1e-10f;
constexpr std::size_t kDitherHalfPeriod = 128;

void ApplyWindow(FFTWindow shape, std::size_t count, float* io) {
    switch (shape) {
        case FFTWindow::kHamming: return vec::WindowHamming(count, io);
        case FFTWindow::kBlackman: return vec::WindowBlackman(count, io, kBlackmanAlpha);
        case FFTWindow::kBartlett: return vec::WindowBartlett(count, io);
        case FFTWindow::kKaiser: return vec::WindowKaiser(count, io, kKaiserAlpha);
        case FFTWindow::kHann: return vec::WindowHann(count, io);
        case FFTWindow::kRectangular: return;
    }
}

void AddDither(std::span<float> values, std::uint8_t& phase) {
    while (!values.empty()) {
        // Each run ends where the sign flips. From phase 100, 512 values split into runs of 28,
        // 128, 128, 128 and 100.
        const std::size_t run = std::min(values.size(), kDitherHalfPeriod - phase % kDitherHalfPeriod);
        vec::AddConstant(run, values.data(), values.data(),
                         phase < kDitherHalfPeriod ? kDitherLevel : -kDitherLevel);
        // The cast wraps 256 to 0, which is one full period of the square wave.
        phase = static_cast<std::uint8_t>(phase + run);
        values = values.subspan(run);
    }
}

}  // namespace

FrameTransform::FrameTransform() {
    for (unsigned points = kMinFramePoints; points <= kMaxFramePoints; points *= 2)
        transforms_.emplace_back(FFTOrderFor(points));
    // Room for the largest frame now means that no later Configure() has to reallocate.
    window_.reserve(kMaxFramePoints);
    windowed_.reserve(kMaxFramePoints);
    spectrum_.reserve(kMaxFramePoints + 2);
}

void FrameTransform::Configure(std::size_t points, FFTWindow shape) {
    if (points == window_.size() && shape == shape_) return;
    // The transforms are stored in order of size, one per power of two, so 512 points select index
    // 0 and 2048 select index 2.
    transformInUse_ = FFTOrderFor(points) - FFTOrderFor(kMinFramePoints);
    windowed_.resize(points);
    // There are points / 2 + 1 bins of two floats each: 514 floats for 512 points.
    spectrum_.resize(points + 2);

    shape_ = shape;
    window_.assign(points, 1);
    ApplyWindow(shape, points, window_.data());
    windowGain_ = static_cast<float>(points) / vec::Sum(points, window_.data());
}

std::span<const kivaccelerate::Complex_Float> FrameTransform::Process(const float* frame) {
    WindowBuffer(frame);
    AddDither(windowed_, timeDitherPhase_);
    transforms_[transformInUse_].Forward(windowed_.data(), spectrum_.data());
    AddDither(spectrum_, spectrumDitherPhase_);
    return {kivaccelerate::AsComplex(spectrum_.data()), spectrum_.size() / 2};
}

void FrameTransform::WindowBuffer(const float* frame) {
    vec::Mul(window_.size(), frame, window_.data(), windowed_.data());
}

}  // namespace dsp::spectrummeter::detail
