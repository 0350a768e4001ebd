#include <zerizizerid/resample/linear_resample.h>

#include <kivaccelerate/copy.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <span>

namespace dsp {
namespace {

constexpr float kEqualRatesToleranceHz = 0.00001f;
constexpr double kSpareSamples = 2;

bool IsUsableStep(double step) {
    return step > 0 && std::isfinite(step);
}

/// Writes the outputs from `position` up to the end of a block that starts at input number `blockStart` and
/// follows the sample `left`. Returns their number.
int InterpolateBlock(std::span<const float> block, std::int64_t blockStart, double left, double step,
                     double& position, float* output) {
    const auto blockEnd = static_cast<double>(blockStart + std::ssize(block));
    // The pair is carried along, not read again, since an output may have overwritten it.
    double right = block[0];
    std::size_t rightIndex = 0;
    int written = 0;
    for (; position < blockEnd; position += step) {
        const auto whole = static_cast<std::int64_t>(position);
        const auto wanted = static_cast<std::size_t>(whole - blockStart);
        if (wanted != rightIndex) {
            left = wanted == rightIndex + 1 ? right : block[wanted - 1];
            right = block[wanted];
            rightIndex = wanted;
        }
        output[written++] =
            static_cast<float>(left + (position - static_cast<double>(whole)) * (right - left));
    }
    return written;
}

}  // namespace

LinearResample::LinearResample(float inputRate, float outputRate) {
    UpdateSampleRatesWhileProcessing(inputRate, outputRate);
}

void LinearResample::UpdateSampleRatesWhileProcessing(float inputRate, float outputRate) {
    inputRate_ = inputRate;
    outputRate_ = outputRate;
    step_ = GetRatio();
}

bool LinearResample::RatesAreEqual() const {
    return std::abs(inputRate_ - outputRate_) < kEqualRatesToleranceHz;
}

double LinearResample::SizingRatio() const {
    return IsUsableStep(GetRatio()) && !RatesAreEqual() ? GetRatio() : 1;
}

int LinearResample::GetOutputBufferSize(int inputCount) const {
    const double step = IsUsableStep(step_) ? std::min(step_, SizingRatio()) : SizingRatio();
    return SaturatingCast(std::ceil(inputCount / step) + kSpareSamples);
}

int LinearResample::GetInputBufferSizeForOutput(int outputCount) const {
    return SaturatingCast(std::ceil(outputCount * SizingRatio()) + kSpareSamples);
}

void LinearResample::Reset() {
    step_ = GetRatio();
    position_ = 0;
    index_ = 0;
    lastSample_ = 0;
}

int LinearResample::Process(const float* input, float* output, int count) {
    // The last sample of a block is kept as the first of the next pair, and must be read as the samples
    // within a block are: a subnormal one as 0, whatever the host's mode.
    const kivaccelerate::DenormalGuard guard;
    return detail::ConvertOrdinary(input, output, count, [this](const float* in, float* out, int frames) {
        return Process(in, out, frames, lastSample_, position_, index_);
    });
}

int LinearResample::Process(const float* input, float* output, int count, double& last, double& position,
                            std::int64_t& index) {
    if (count < 1) return 0;
    const float finalSample = input[count - 1];
    int written = count;
    if (RatesAreEqual()) {
        kivaccelerate::utility::Copy(static_cast<std::size_t>(count), input, output);
        position += count;
    } else {
        if (!IsUsableStep(step_)) step_ = GetRatio();
        if (!IsUsableStep(step_)) return 0;
        if (index == 0 && eatLatency_) position += step_;
        written =
            InterpolateBlock({input, static_cast<std::size_t>(count)}, index, last, step_, position, output);
    }
    index += count;
    last = finalSample;
    return written;
}

}  // namespace dsp
