/*
 * Shapes each sounding channel with a logistic curve, rescaled to run from -1 to 1.
 * ProcessInPlace() first clears bad samples, then ProcessChannel() works through short chunks:
 * exponents into a stack buffer, one vector exponential over it, and the mix back into the
 * samples. No state passes from one chunk to the next.
 */
#include <zerizizerid/guitarsuite/garage_fuzz.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/transcendental.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace dsp::guitarsuite::garagefuzz {
namespace {

constexpr float kWetTrim = 1;
constexpr float kSteepnessRange = 9;
constexpr unsigned kChunkFrames = 256;

// The curve is flat to the last bit long before this, and the exponential stays in its fast range.
constexpr float kExponentLimit = 60;

}  // namespace

GarageFuzz::GarageFuzz(const kivmediatypes::AudioChannelLayout& layout) : Distortion(layout, kWetTrim) {
    SetTrash(kDefaultTrash);
}

void GarageFuzz::SetTrash(float trash) {
    // The default trash of 0.4 gives 1 + 9 * 0.4 = 4.6.
    if (std::isfinite(trash)) steepness_ = 1 + kSteepnessRange * trash;
}

void GarageFuzz::ProcessInPlace(unsigned frames, float* const* channels,
                                const kivcore::utility::ChannelFlags& silent) {
    const kivaccelerate::DenormalGuard guard;
    // This must come before the shaping, as std::clamp lets a NaN through.
    dsp::detail::SilenceBadSamples(channels, ChannelCount(), frames, silent);
    for (std::size_t channel = 0; channel < ChannelCount(); ++channel)
        if (!silent.Test(channel)) ProcessChannel(frames, channels[channel]);
}

void GarageFuzz::ProcessChannel(unsigned frames, float* samples) const {
    const Gains gains = GetGains();
    std::array<float, kChunkFrames> decay;
    while (frames > 0) {
        const unsigned count = std::min(frames, kChunkFrames);
        for (unsigned i = 0; i < count; ++i)
            decay[i] = std::clamp(-steepness_ * gains.Driven(samples[i]), -kExponentLimit, kExponentLimit);
        kivaccelerate::utility::Exp(count, decay.data(), decay.data());
        // The samples still hold the dry input here. With a steepness of 4.6, a driven sample of
        // 0.5 has the exponent -2.3 and a decay of about 0.1, and comes out near 0.82.
        for (unsigned i = 0; i < count; ++i)
            samples[i] = gains.Mixed(samples[i], 2 * (1 / (1 + decay[i]) - 0.5f));
        samples += count;
        frames -= count;
    }
}

}  // namespace dsp::guitarsuite::garagefuzz
