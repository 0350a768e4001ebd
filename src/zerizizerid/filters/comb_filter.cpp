/*
 * Adds to the output, for each input sample, an impulse minus the normalised response of a cascade
 * of second-order sections. Process() computes one set of coefficients per frame, glides to it
 * from the previous set, and hands each sample to AddResponse(), whose overlapping windows build
 * up in the caller's buffer. Initialize() sizes the two work arrays they share; while these are
 * empty, Process() does nothing.
 */
#include <zerizizerid/filters/comb_filter.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <utility>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/statistics.h>
#include <zerizizerid/filters/internal/design_math.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

namespace dsp {
namespace {

constexpr std::size_t kSectionOrder = 2;
constexpr std::size_t kSectionLength = 6;

/// The response to a smaller sample is not normalised.
constexpr double kSilenceThreshold = 0.00001;

// `step` stops at steps - 1, so a frame ends one step short of `to`, where the next frame starts.
// With 4 steps the last mix is 3/4 `to` and 1/4 `from`.
void Interpolate(std::span<const double> from, std::span<const double> to, int step, int steps,
                 std::span<double> out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = (to[i] * step + from[i] * (steps - step)) / steps;
}

}  // namespace

CombFilter::CombFilter() {
    Initialize();
}

void CombFilter::SetSampleRate(float sampleRate) {
    if (dsp::detail::FormatRange{}.HasRate(sampleRate)) sampleRate_ = sampleRate;
}

void CombFilter::SetFilterLength(int length) {
    filterLength_ = length;
    Initialize();
}

void CombFilter::SetInputFrameSize(int samples) {
    inputFrameSize_ = samples;
    Initialize();
}

void CombFilter::SetHarmonicsToFilter(std::vector<int> harmonics) {
    harmonics_ = std::move(harmonics);
}

void CombFilter::Initialize() {
    // The odd length leaves L - 1 places on each side of the middle: L = 10 gives 19, with the
    // middle at 9. An L of 0 or less gives empty arrays.
    const std::size_t workingLength = filterLength_ > 0 ? 2 * static_cast<std::size_t>(filterLength_) - 1 : 0;
    impulse_ = response_ = kivaccelerate::AlignedVector<double>(workingLength);
}

void CombFilter::Deinitialize() {
    impulse_ = kivaccelerate::AlignedVector<double>();
    response_ = kivaccelerate::AlignedVector<double>();
}

void CombFilter::Process(float** in, float** out, std::vector<double> f0, double* poleMagnitude,
                         double* zeroMagnitude) {
    if (frameCount_ <= 0 || harmonics_.empty() || impulse_.empty() || sampleRate_ == 0) return;
    assert(std::ssize(f0) >= frameCount_);
    const kivaccelerate::DenormalGuard guard;
    // This filter allocates anyway, so its copy of a block with a bad sample is made afresh.
    detail::OrdinaryInput ordinary;
    const std::size_t frames = static_cast<std::size_t>(frameCount_) * std::max(interpolationLength_, 0);
    const float* input = ordinary.Admit({in[0], frames}).data();

    // Sections whose zeros are their poles, which add nothing, stand in for a first frame with no finite
    // setting.
    std::vector<double> current(kSectionLength * harmonics_.size());
    for (std::size_t first = 0; first < current.size(); first += kSectionLength)
        current[first] = current[first + kSectionOrder + 1] = 1;
    // The loop computes frame 0 again, so that frame glides between two equal sets and holds its
    // setting throughout.
    CalcFilterCoeffs(f0[0], poleMagnitude[0], zeroMagnitude[0], current);
    std::vector<double> previous = current;
    std::vector<double> interpolated = current;
    kivaccelerate::IIRState_Double cascade(kSectionOrder, current);

    std::size_t position = 0;
    for (int frame = 0; frame < frameCount_; ++frame) {
        previous = current;
        CalcFilterCoeffs(f0[frame], poleMagnitude[frame], zeroMagnitude[frame], current);
        for (int step = 0; step < interpolationLength_; ++step, ++position) {
            Interpolate(previous, current, step, interpolationLength_, interpolated);
            cascade.SetTaps(interpolated);
            AddResponse(cascade, input[position], out[0] + position);
        }
    }
}

void CombFilter::CalcFilterCoeffs(double f0, double poleMagnitude, double zeroMagnitude,
                                  std::span<double> sections) const {
    if (!std::isfinite(f0) || !std::isfinite(poleMagnitude) || !std::isfinite(zeroMagnitude)) return;
    auto next = sections.begin();
    for (const int harmonic : harmonics_) {
        // A conjugate pair at radius r and angle w has the polynomial 1 - 2r cos(w) z^-1 + r^2
        // z^-2. A 1000 Hz fundamental, harmonic 8 and a rate of 48000 give w = pi / 3 and a
        // `position` of -1, so a pole radius of 0.9 yields 1, -0.9, 0.81.
        const double position = -2 * std::cos(f0 * detail::kRadiansPerCycle * harmonic / sampleRate_);
        const std::array<double, kSectionLength> section{
            1, zeroMagnitude * position, zeroMagnitude * zeroMagnitude,
            1, poleMagnitude * position, poleMagnitude * poleMagnitude};
        next = std::ranges::copy(section, next).out;
    }
}

void CombFilter::AddResponse(kivaccelerate::IIRState_Double& cascade, double sample, float* out) {
    const std::size_t length = impulse_.size();
    // The other elements are never written after Initialize(), so they stay zero without clearing.
    impulse_[length / 2] = sample;
    // Each response must start from rest, or the tail of the last sample would leak into this
    // window.
    cascade.Clear();
    cascade.Process(length, impulse_.data(), response_.data());
    const double sum = kivaccelerate::utility::Sum(length, response_.data());
    // Dividing by `gain` makes the response sum to the sample, so what is added sums to about 0. A
    // sample of 0.5 with a sum of 0.4 gives a gain of 0.8, and 0.4 / 0.8 is 0.5 again.
    const double gain = std::abs(sample) > kSilenceThreshold && sum != 0 ? sum / sample : 1;
    for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<float>(impulse_[i] - response_[i] / gain + out[i]);
}

}  // namespace dsp
