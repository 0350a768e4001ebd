#include <zerizizerid/dynamics/simple_pdr_limiter.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/dynamics/detail/limiter_math.h>

#include <algorithm>
#include <cassert>

namespace dsp {
namespace {

constexpr float kLookAheadSeconds = 0.016f;

// Below this the release would look further ahead than the window reaches.
[[maybe_unused]] constexpr int kLowestSampleRate = 3438;

}  // namespace

SimplePDRLimiter::SimplePDRLimiter() = default;
SimplePDRLimiter::~SimplePDRLimiter() = default;

void SimplePDRLimiter::SetMode(int numChannels, int sampleRate, int maxBlockSize) {
    assert(sampleRate >= kLowestSampleRate);
    AudioProcessor::SetMode(numChannels, sampleRate, maxBlockSize);
    const int lookAhead = static_cast<int>(static_cast<float>(sampleRate) * kLookAheadSeconds) + 1;
    SetLookAhead(lookAhead);
    overMap_.SetMode(numChannels, sampleRate, maxBlockSize, lookAhead);
    shaper_.SetMode(sampleRate, maxBlockSize,
                    lookAhead - static_cast<int>(detail::OverMap::kProvisionalFrames));
    curve_.resize(static_cast<std::size_t>(maxBlockSize));
    Reset();
    ordinary_.Reserve(static_cast<std::size_t>(std::max(numChannels, 0)),
                      static_cast<std::size_t>(GetMaxBlockSize() + lookAhead));
}

void SimplePDRLimiter::Reset() {
    overMap_.Reset();
    shaper_.Reset();
}

void SimplePDRLimiter::ChangeBufferSize(int maxBlockSize) {
    if (GetLookAhead() > 0) AudioProcessor::ChangeBufferSize(maxBlockSize);
}

void SimplePDRLimiter::SetBehavior(float behavior) {
    shaper_.SetBehavior(behavior);
}

void SimplePDRLimiter::Process(const float* const* in, int numFrames, float* const* out) {
    if (GetLookAhead() == 0 || numFrames <= 0) return;
    AudioProcessor::Process(in, numFrames, out);
    const kivaccelerate::DenormalGuard guard;
    in = ordinary_.Admit(in, static_cast<std::size_t>(GetNumChannels()),
                         static_cast<std::size_t>(GetLookAhead() + numFrames));
    const std::span curve{curve_.data(), static_cast<std::size_t>(numFrames)};
    shaper_.Process(overMap_.Update(in, curve.size(), thresholdDb_, analogDetection_), curve);
    ApplyEnv(in, curve, out);
}

void SimplePDRLimiter::ApplyEnv(const float* const* in, std::span<float> curve, float* const* out) const {
    detail::ReductionsToGains(curve);
    for (int c = 0; c < GetNumChannels(); ++c)
        kivaccelerate::utility::Mul(curve.size(), in[c], curve.data(), out[c]);
}

}  // namespace dsp
