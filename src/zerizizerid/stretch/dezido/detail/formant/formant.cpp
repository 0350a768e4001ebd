/*
 * Takes audio through overlapping windowed spectra and back, with the formant correction in
 * between. Process() appends its block to input_; each full frame found there is transformed,
 * corrected and added into overlap_, whose first hop then goes out. Input short of a frame waits
 * for the next call. Init() must come first, and Reset() returns to the state it leaves.
 */
#include <zerizizerid/stretch/dezido/detail/formant/formant.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>
#include <zerizizerid/utils/power_of_two.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace dsp::stretch::dezido {
namespace {

namespace vec = kivaccelerate::utility;

constexpr float kNominalFrameSeconds = 0.06f;
constexpr int kSmallestFftSize = 128;

int FftSizeFor(float sampleRate) {
    const int nominal = RoundToInt32(kNominalFrameSeconds * sampleRate);
    // Adds half the nominal length, then rounds up to a power of two: at 44.1 kHz 2646 grows to
    // 3969 and gives 4096, at 48 kHz 2880 grows to 4320 and gives 8192.
    return std::max(NextPowerOfTwo(nominal + (nominal + 1) / 2), kSmallestFftSize);
}

}  // namespace

void Formant::Init(unsigned channels, float sampleRate, unsigned maxBlock) {
    assert(sampleRate >= 8000);
    const int fftSize = FftSizeFor(sampleRate);
    const auto channelCount = static_cast<int>(channels);
    fft_.SetSize(fftSize);
    BuildWindow(fftSize);
    frame_.resize(fftSize);
    shifter_.Init(channels, sampleRate, fftSize, GetHop());
    input_.SetMode(channelCount, 0, fftSize + static_cast<int>(maxBlock));
    // Room for fftSize / 2 + 1 complex bins of two floats each.
    spectra_.SetMode(channelCount, 0, fftSize + 2);
    overlap_.SetMode(channelCount, 0, fftSize);
    Reset();
}

/// Scaled so that its squares, a hop apart, add up to 1.
void Formant::BuildWindow(int fftSize) {
    window_.resize(fftSize);
    AudioProcessor::HanningWindow(window_.data(), fftSize, AudioProcessor::kUnscaled, 1);
    // Squares count because each frame is windowed twice, before the transform and after the
    // inverse. Overlapped, they average their sum divided by the hop.
    const double scale = std::sqrt(GetHop() / vec::SumOfSquares(fftSize, window_.data()));
    vec::MulConstant_InPlace(fftSize, window_.data(), static_cast<float>(scale));
}

void Formant::Reset() {
    shifter_.Reset();
    overlap_.Reset();
    // The first hops would lack earlier frames, so zeros stand in for these and as many hops are
    // dropped. The first sample sent out thus matches the first one passed in.
    hopsToSkip_ = kOverlap - 1;
    input_.SetTotal(hopsToSkip_ * GetHop());
    for (unsigned c = 0; c < Channels(); ++c) vec::Zero(input_.GetTotal(), input_.GetChannel(c).data());
}

void Formant::Process(const float* const* in, unsigned inFrames, unsigned inOffset, float* const* out,
                      unsigned outOffset, unsigned* produced) {
    // Less than one frame stays behind after each call, so a block of up to Init()'s `maxBlock`
    // fits.
    assert(inFrames <= input_.GetTotalSize() - GetFftSize());
    const kivaccelerate::DenormalGuard guard;
    input_.Append(in, inFrames, static_cast<int>(inOffset));

    *produced = 0;
    unsigned start = 0;
    for (; start + GetFftSize() <= input_.GetTotal(); start += GetHop()) {
        AnalyzeFrame(start);
        // An uncorrected frame still passes the window and the overlap, so the delay stays the
        // same. Working in place lets the low bins that the shifter leaves unwritten keep their
        // values.
        if (settings_.amount != 0 && settings_.ratio != 1) ProcessSpectrum(spectra_, GetHop(), spectra_);
        OverlapAddFrame();
        *produced += EmitHop(out, std::size_t{outOffset} + *produced);
    }
    input_.ShiftAll(start);
}

void Formant::ProcessSpectrum(const float* const* spectraIn, unsigned hop, float* const* spectraOut) {
    for (unsigned c = 0; c < Channels(); ++c)
        shifter_.Process(c, spectraIn[c], hop, settings_, spectraOut[c]);
}

void Formant::AnalyzeFrame(unsigned start) {
    for (unsigned c = 0; c < Channels(); ++c) {
        vec::Mul(frame_.size(), &input_.GetChannel(c)[start], window_.data(), frame_.data());
        fft_.Forward(frame_.data(), spectra_.GetChannel(c).data());
    }
}

void Formant::OverlapAddFrame() {
    const unsigned kept = GetFftSize() - GetHop();
    for (unsigned c = 0; c < Channels(); ++c) {
        float* const sum = overlap_.GetChannel(c).data();
        // Source and target can overlap, hence a move and not a copy.
        vec::Move(kept, sum + GetHop(), sum);
        vec::Zero(GetHop(), sum + kept);
        fft_.Inverse(spectra_.GetChannel(c).data(), frame_.data());
        vec::AddProduct(frame_.size(), frame_.data(), window_.data(), sum);
    }
}

unsigned Formant::EmitHop(float* const* out, std::size_t offset) {
    if (hopsToSkip_ > 0) {
        --hopsToSkip_;
        return 0;
    }
    // Later frames start beyond this hop, so its sum is complete.
    for (unsigned c = 0; c < Channels(); ++c)
        vec::Copy(GetHop(), overlap_.GetChannel(c).data(), out[c] + offset);
    return GetHop();
}

}  // namespace dsp::stretch::dezido
