#include <zerizizerid/denoise/detail/adaptive/settings.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace dsp::denoise {
namespace {

constexpr ParameterTable<AdaptiveSettings::kCount> kTable{{
    {0, 40, 20},                 // kReductionDb
    {-10, 10, 2},                // kThresholdOffsetDb
    {-20, 20, 2.5f},             // kSensitivity
    {1, 20, 6},                  // kProfileRise
    {0, 100, 30},                // kStrength
    {0, 20, 8},                  // kReserved
    {0, 500, 100},               // kDeviationWidthHz
    {127.5001f, 16384.5f, 512},  // kFFTSize
    {1.5001f, 8.4999f, 2},       // kOverlap
    {1, 20, 14},                 // kMarginDb
    {20, 750, 140},              // kReleaseMs
    {-0.5f, 1.49f, 0},           // kLinearPhase
    {-0.5f, 1.49f, 0},           // kUnused
    {-0.5f, 1.49f, 0},           // kRunning
}};

/// The nearest power of two that is offered; of two equally near, the smaller.
float SnapFFTSize(float value) {
    constexpr int kSmallest = 64;
    constexpr int kLargest = 16384;
    const unsigned wanted = std::clamp(SaturatingCast(double{value} + 0.49999), kSmallest, kLargest);
    const unsigned below = std::bit_floor(wanted);
    return static_cast<float>(wanted - below <= below / 2 ? below : 2 * below);
}

/// The value that the engine can run nearest to `value`. A negative reduction would boost the noise, and
/// the gains learn it for longer than any release; a negative release would make the reference grow without
/// end.
float Runnable(int index, float value) {
    if (index == AdaptiveSettings::kReductionDb) return std::max(value, 0.0f);
    if (index == AdaptiveSettings::kReleaseMs) return std::max(value, 0.0f);
    return value;
}

}  // namespace

AdaptiveSettings::AdaptiveSettings(int channelCount) : channels(channelCount), parameters(kTable) {}

bool AdaptiveSettings::Set(int index, float value) {
    if (!std::isfinite(value)) return false;
    if (index != kFFTSize && index != kLinearPhase) {
        parameters.Store(index, Runnable(index, value));
        return false;
    }
    if (index == kFFTSize) return parameters.Store(index, SnapFFTSize(value));
    parameters[index] = ParamUtils::IsTrue(value) ? 1.0f : 0.0f;
    return true;
}

// A threshold above its span only raises the profile, and the profile's ceiling, which follows the threshold
// in force, takes that back within frames once it is lower again.
bool AdaptiveSettings::LearnsBeyondTheTable() const {
    const auto beyond = [this](int index) {
        return parameters[index] < kTable[index].min || parameters[index] > kTable[index].max;
    };
    return parameters[kThresholdOffsetDb] < kTable[kThresholdOffsetDb].min || beyond(kSensitivity) ||
           beyond(kStrength);
}

AdaptiveSettings::EngineField AdaptiveSettings::LiveField(int index) {
    switch (index) {
        case kReductionDb: return &CNoiseRemoverParams::reductionDb;
        case kThresholdOffsetDb: return &CNoiseRemoverParams::thresholdOffsetDb;
        case kSensitivity: return &CNoiseRemoverParams::sensitivity;
        case kStrength: return &CNoiseRemoverParams::strength;
        case kDeviationWidthHz: return &CNoiseRemoverParams::deviationWidthHz;
        case kReleaseMs: return &CNoiseRemoverParams::releaseMs;
        default: return nullptr;
    }
}

CNoiseRemoverParams AdaptiveSettings::EngineBlock() const {
    return {
        .thresholdOffsetDb = parameters[kThresholdOffsetDb],
        .reductionDb = parameters[kReductionDb],
        .releaseMs = parameters[kReleaseMs],
        .marginDb = parameters[kMarginDb],
        .sensitivity = parameters[kSensitivity],
        .profileRiseDbPerSec = parameters[kProfileRise],
        .strength = parameters[kStrength],
        .reserved = parameters[kReserved],
        .deviationWidthHz = parameters[kDeviationWidthHz],
        .transientBoost = false,
    };
}

AdaptiveGeometry AdaptiveSettings::Geometry() const {
    return {parameters.AsInt(kFFTSize), parameters.IsOn(kLinearPhase)};
}

}  // namespace dsp::denoise
