/*
 * Applies a 2 x 2 matrix to the first two channels and copies the others, with bad samples
 * silenced on both paths. Setters only store values and mark the matrix as out of date. Process()
 * rebuilds it at the start of a block, so the matrix is constant within each block and a change of
 * parameter takes effect as a step between blocks.
 */
#include <zerizizerid/stereo/stereo_expander.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/ordinary_samples.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <cmath>

namespace dsp {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

// Each row holds minimum, maximum and default, in the order of ParameterIndex.
constexpr ParameterTable<StereoExpanderDSP::kParameterCount> kParameters{{{-100, 100, 0}, {0, 300, 100}}};

}  // namespace

StereoExpanderDSP::StereoExpanderDSP() : parameters_(kParameters) {}

void StereoExpanderDSP::SetChannels(int channels) {
    if (kFormats.TooManyChannels(channels)) return;
    // A negative count becomes 0, and Process() then touches no buffer.
    channels = std::max(channels, 0);
    channels_ = channels;
}

void StereoExpanderDSP::SetSampleRate(int sampleRate) {
    if (!kFormats.HasRate(sampleRate)) return;
    sampleRate_ = sampleRate;
    parametersDirty_ = true;
}

void StereoExpanderDSP::SetDuration(long long duration) {
    duration_ = duration;
}

double StereoExpanderDSP::GetDuration() const {
    return static_cast<double>(duration_);
}

void StereoExpanderDSP::SetParameter(int index, float value) {
    // The finite test keeps a NaN out of the matrix, where it would spoil every later sample. The
    // |= keeps an earlier change pending when this store reports none.
    if (std::isfinite(value)) parametersDirty_ |= parameters_.Store(index, value);
}

float StereoExpanderDSP::GetParameter(int index) const {
    return parameters_.Get(index);
}

void StereoExpanderDSP::GetBounds(int index, float& minimum, float& maximum) const {
    parameters_.GetBounds(index, minimum, maximum);
}

void StereoExpanderDSP::Resume() {
    SetRuntimeParams();
    running_ = true;
}

void StereoExpanderDSP::Suspend() {
    running_ = false;
}

void StereoExpanderDSP::Process(float** in, float** out, int frames) {
    if (frames <= 0) return;
    const kivaccelerate::DenormalGuard guard;
    const bool hasPair = channels_ >= 2;
    if (hasPair) {
        // The flag starts out set, so the matrix is built before its first use even without
        // Resume(). With fewer than two channels it stays set until there is a pair.
        if (parametersDirty_) SetRuntimeParams();
        MixPair(static_cast<std::size_t>(frames), in[0], in[1], out[0], out[1]);
    }
    // A single channel is copied from index 0; with a pair, the first two are already written.
    for (int channel = hasPair ? 2 : 0; channel < channels_; ++channel)
        kivaccelerate::utility::CopyOrdinary(static_cast<std::size_t>(frames), in[channel], out[channel]);
}

// The width, followed by a rotation whose cosine and sine are in the ratio of `straight` to `pan`.
void StereoExpanderDSP::SetRuntimeParams() {
    const float pan = parameters_[kPanPercent] / 100;
    const float width = parameters_[kWidthPercent] / 100;
    const float offCentre = std::abs(pan);
    const float straight = 2 - offCentre;
    const float same = 1 + width;
    const float opposite = 1 - width;
    // This equals 0.5 / sqrt(straight * straight + pan * pan), which normalises the rotation and
    // halves the sum and difference terms. The divisor is smallest at full pan, where it is 0.5,
    // so it cannot reach 0. At full right and 100 % width the scale is 0.354 and every coefficient
    // is 0.707 in magnitude, with only `rightToLeft` negative: equal inputs of 1 give 0 on the
    // left and 1.414 on the right.
    const float scale = std::sqrt(1 / (1 - (1 - 0.5f * offCentre) * offCentre)) * 0.25f;
    matrix_ = {
        .leftToLeft = (same * straight - opposite * pan) * scale,
        .leftToRight = (opposite * straight + same * pan) * scale,
        .rightToLeft = (opposite * straight - same * pan) * scale,
        .rightToRight = (same * straight + opposite * pan) * scale,
    };
    parametersDirty_ = false;
}

// Bad samples become silence in the pass that applies the matrix, which is all the work there is: a test of
// their own would add a pass. With the matrix and the channels held in locals, the loop vectorises.
void StereoExpanderDSP::MixPair(std::size_t frames, const float* inLeft, const float* inRight, float* left,
                                float* right) const {
    const Matrix matrix = matrix_;
    for (std::size_t i = 0; i < frames; ++i) {
        const float fromLeft = detail::AdmitSample(inLeft[i]);
        const float fromRight = detail::AdmitSample(inRight[i]);
        left[i] = matrix.leftToLeft * fromLeft + matrix.rightToLeft * fromRight;
        right[i] = matrix.leftToRight * fromLeft + matrix.rightToRight * fromRight;
    }
}

}  // namespace dsp
