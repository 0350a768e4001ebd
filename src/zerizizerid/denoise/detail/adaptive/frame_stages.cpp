#include <zerizizerid/denoise/detail/adaptive/frame_stages.h>

#include <zerizizerid/denoise/detail/blackman_harris.h>
#include <zerizizerid/denoise/detail/kernels/frame_arithmetic.h>

#include <algorithm>
#include <cassert>

namespace dsp::denoise {
namespace {

using kivaccelerate::FFTOrderFor;
using kivaccelerate::transform::RealFFT;

constexpr double kLevelCalibrationDb = 4.6;
constexpr double kEdgeLevelDb = -200;

/// A bin can cancel exactly, and a level of minus infinity would stay in the engine's filters for good.
constexpr double kSmallestMagnitude = 1e-20;

double CosineOfTurn(int index, int period) {
    return std::cos(2 * std::numbers::pi * index / period);
}

/// Scales the short-time spectrum, and cross-fades the middle two hops of the result into the output.
class SpectralOutput final : public FrameOutput {
public:
    explicit SpectralOutput(const AdaptiveGeometry& geometry)
        : size_(geometry.fftSize),
          firstKept_(size_ / 2 - geometry.hop),
          window_(size_),
          fade_(2 * geometry.hop) {
        for (int i = 0; i < size_; ++i) window_[i] = 0.5001 - 0.4999 * CosineOfTurn(i, size_);
        for (int i = 0; i < 2 * geometry.hop; ++i)
            fade_[i] = (1 - CosineOfTurn(i, 2 * geometry.hop)) / 2 / window_[firstKept_ + i] / size_;
    }

    void Add(FrameWorkspace& workspace, const float* history, const double* gains,
             float* accumulator) override {
        double* frame = workspace.frame.data();
        detail::MulWidened(size_, history, window_.data(), frame);
        workspace.fft.Forward(frame, frame);
        detail::MulPairs(size_ / 2 - 1, gains + 1, frame + 2);
        workspace.fft.InverseUnscaled(frame, frame);
        detail::AddProductRounded(fade_.size(), frame + firstKept_, fade_.data(), accumulator + firstKept_);
    }

private:
    int size_;
    int firstKept_;
    Bins window_;
    Bins fade_;  ///< Also undoes the window and the gain of the transforms.
};

/// Filters one hop of input with an N-tap kernel sampled from the gains. The convolution is circular: what
/// wraps around is the far tail of the kernel, which its window has all but removed.
class LinearPhaseOutput final : public FrameOutput {
public:
    explicit LinearPhaseOutput(const AdaptiveGeometry& geometry)
        : size_(geometry.fftSize),
          hop_(geometry.hop),
          blockStart_(geometry.analysisLength - geometry.hop),
          kernelWindow_(size_),
          transfer_(size_ + 2),
          response_(size_ + 2),
          block_(size_) {
        for (int i = 0; i < size_; ++i) kernelWindow_[i] = BlackmanHarris(i, size_) / size_;
        response_[0] = response_[size_] = 1;  // DC and Nyquist pass.
    }

    void Add(FrameWorkspace& workspace, const float* history, const double* gains,
             float* accumulator) override {
        RealFFT<double>& fft = workspace.fft;
        ComputeXfms(fft, gains);
        double* spectrum = workspace.frame.data();
        vec::Convert(hop_, history + blockStart_, block_.data());
        fft.Forward(block_.data(), spectrum);
        detail::MulComplexPairs(size_ / 2 + 1, transfer_.data(), spectrum);
        fft.Inverse(spectrum, spectrum);
        detail::AddRounded(size_, spectrum, accumulator);
    }

private:
    void ComputeXfms(RealFFT<double>& fft, const double* gains) {
        ComputeComponent(fft, gains, transfer_.data());
        fft.Forward(transfer_.data(), transfer_.data());
    }

    /// Turning the odd bins over puts the centre of the kernel at N/2.
    void ComputeComponent(RealFFT<double>& fft, const double* gains, double* kernel) {
        for (int bin = 1; bin < size_ / 2; ++bin) response_[2 * bin] = bin % 2 ? -gains[bin] : gains[bin];
        fft.InverseUnscaled(response_.data(), kernel);
        vec::Mul_InPlace(size_, kernelWindow_.data(), kernel);
    }

    int size_;
    int hop_;
    int blockStart_;
    Bins kernelWindow_;
    Bins transfer_;
    // A transform into another array leaves its input intact, so the parts of these two that stay 0 are
    // written only once.
    Bins response_;  ///< The gains as a real spectrum.
    Bins block_;     ///< One hop of input, then zeros.
};

}  // namespace

FrameWorkspace::FrameWorkspace(const AdaptiveGeometry& geometry)
    : fft(FFTOrderFor(geometry.fftSize)), frame(geometry.fftSize + 2) {}

FrameAnalysis::FrameAnalysis(const AdaptiveGeometry& geometry)
    : geometry_(geometry),
      window_(geometry.analysisLength),
      padded_(geometry.analysisLength < geometry.fftSize ? geometry.fftSize : 0),
      magnitude_(geometry.fftSize / 2 + 1) {
    const int last = geometry.analysisLength - 1;
    const double scale = 4.0 / geometry.fftSize;
    for (int i = 0; i <= last / 2; ++i)
        window_[i] = window_[last - i] = (0.5 - 0.5 * CosineOfTurn(i, last)) * scale;
}

void FrameAnalysis::Analyze(FrameWorkspace& workspace, const float* history, Bins& levelDb) {
    assert(levelDb.size() == magnitude_.size());
    double* frame = workspace.frame.data();
    double* windowed = padded_.empty() ? frame : padded_.data();
    detail::MulWidened(window_.size(), history + geometry_.lookAhead, window_.data(), windowed);
    workspace.fft.Forward(windowed, frame);

    vec::MagnitudeAndScaledLn(geometry_.fftSize / 2, frame + 2, kSmallestMagnitude, 20 / std::numbers::ln10,
                              kLevelCalibrationDb, magnitude_.data(), levelDb.data());
    levelDb.front() = levelDb.back() = kEdgeLevelDb;
}

std::unique_ptr<FrameOutput> FrameOutput::Create(const AdaptiveGeometry& geometry) {
    if (geometry.linearPhase) return std::make_unique<LinearPhaseOutput>(geometry);
    return std::make_unique<SpectralOutput>(geometry);
}

}  // namespace dsp::denoise
