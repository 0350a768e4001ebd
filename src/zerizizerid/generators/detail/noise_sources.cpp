/*
 * Draws noise of one colour and shapes it into a pair of channels. Restart() reseeds the
 * generators and derives the amplitudes, weights and delay from the settings, and has to run
 * before Generate() gives useful output. For each frame, getnoisenew() picks the mixture by
 * relation and Draw() picks the source by colour. The sources share their generators, so the order
 * of the draws is part of the result.
 */
#include <zerizizerid/generators/detail/noise_sources.h>

#include <zerizizerid/generators/noise_parameters.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace dsp::noise::detail {
namespace {

constexpr double kWhiteAmplitude = 6400;
constexpr double kWalkLimit = 25600;
constexpr int kMostWalkTries = 1000;
constexpr double kRestingValue = 0.5;

// This is processor time and not the time of day, so calls close together can return the same
// value.
std::uint32_t GetTickCount() {
    return static_cast<std::uint32_t>(std::clock());
}

}  // namespace

void NoiseSources::Restart(const Settings& settings) {
    color_ = settings.color;
    relation_ = settings.relation;
    // Seeding comes before the rest because the pink records below draw their first values from
    // the streams.
    dsp::detail::AdditiveRandom counterStarts = srndd();
    SetWidth(settings.widthMicroseconds, settings.sampleRate);

    if (color_ == kBrown) {
        // The step and the leak scale together, so the level leaves the spectrum alone.
        const double scale = std::exp2((settings.levelDb + 2) / 6.02) / 4;
        // Each frame leaks amplitude_ / walkScale_ of a walk, in which the scale cancels: 256 /
        // (12 * 32768) = 1/1536 at any level.
        amplitude_ = scale / 12 * 256;
        walkScale_ = 32768 * scale;
    } else if (color_ == kPink) {
        for (int record = 0; record < std::ssize(pink_); ++record)
            pinkSetRange(record, -32767, 32767, 131072, counterStarts);
    } else {
        amplitude_ = kWhiteAmplitude;
    }
}

void NoiseSources::Generate(std::size_t frames, float* first, float* second) {
    const double leak = 1 / walkScale_;
    for (std::size_t i = 0; i < frames; ++i) getnoisenew(first + i, second + i, leak);
}

/// A step that would leave the limits is drawn again. Far above the highest level all of them would.
double NoiseSources::getnoise1(int walk, double leak) {
    const double leaked = walks_[walk] - leak * amplitude_ * walks_[walk];
    for (int tries = 0; tries < kMostWalkTries; ++tries) {
        const double next = leaked + getnoise3();
        if (std::abs(next) <= kWalkLimit) return walks_[walk] = next;
    }
    // With every try refused, the walk holds its old value, without even the leak. The cap on
    // tries keeps the loop finite.
    return walks_[walk];
}

void NoiseSources::pinkSetRange(int record, int low, int high, int span,
                                dsp::detail::AdditiveRandom& counterStarts) {
    pink_[record].stochastic.Restart(streams_);
    pink_[record].counter.pinkSetRange(low, high, span, counterStarts);
}

dsp::detail::AdditiveRandom NoiseSources::srndd() {
    dsp::detail::AdditiveRandom counterStarts(
        static_cast<unsigned>(static_cast<std::int16_t>(GetTickCount())));
    congruential_.state = GetTickCount() % 412123;
    minimalStandard_.state = GetTickCount();
    // The constant differs for each k, so the eleven states differ even when the clock reads the
    // same throughout.
    for (std::uint32_t k = 0; k < ElevenStreams::kCount; ++k)
        streams_.states[k] = GetTickCount() ^ (37041 + 12347 * k);
    // The table is filled from the congruential generator, which must have its seed by now.
    gaussian_.Fill(congruential_);

    for (auto& line : sideLines_) line.fill(kRestingValue);
    walks_.fill(kRestingValue);
    return counterStarts;
}

void NoiseSources::SetWidth(double microseconds, int sampleRate) {
    // At 500 microseconds the centre weighs 0.5 and the sides 0.625, and 44.1 kHz gives a delay of
    // 22 frames. At 1000 the centre is gone, the sides stop at 0.7 and the delay stops at 42.
    centreWeight_ = std::max(0.0, 1 - microseconds / 1000);
    sideWeight_ = std::min(0.7, microseconds / 800);
    const auto frames = static_cast<std::int16_t>(SaturatingCast(microseconds * sampleRate / 1e6));
    delayFrames_ = std::min<int>(frames, kDelayLength - 2);
}

inline double NoiseSources::Draw(int source, double leak) {
    switch (color_) {
        case kBrown: return getnoise1(source, leak);
        case kPink: return getnoise2(source);
        case kWhite:
        case kGrey: return getnoise3();
        default: return 0;
    }
}

inline void NoiseSources::getnoisenew(float* first, float* second, double leak) {
    if (relation_ == kSpatial) return MixSpatially(first, second, leak);
    // An unknown relation silences both channels, since the second then copies the zero in the
    // first.
    const bool known = relation_ >= kIndependent && relation_ <= kOpposite;
    *first = known ? static_cast<float>(Draw(0, leak)) : 0;
    if (relation_ == kIndependent)
        *second = static_cast<float>(Draw(2, leak));
    else
        *second = relation_ == kOpposite ? -*first : *first;
}

void NoiseSources::MixSpatially(float* first, float* second, double leak) {
    // Both lines are written before they are read, so a delay of 0 returns the value of this very
    // frame.
    const double left = sideLines_[0][writeIndex_] = Draw(0, leak);
    const double right = sideLines_[1][writeIndex_] = Draw(1, leak);
    const double centre = Draw(2, leak) * centreWeight_;
    // Adding the length keeps the index from going negative: a write index of 0 and a delay of 22
    // read entry 22.
    const int readIndex = (writeIndex_ + kDelayLength - delayFrames_) % kDelayLength;
    writeIndex_ = (writeIndex_ + 1) % kDelayLength;

    *first = static_cast<float>((right + sideLines_[0][readIndex]) * sideWeight_ + centre);
    *second = static_cast<float>((left + sideLines_[1][readIndex]) * sideWeight_ + centre);
}

}  // namespace dsp::noise::detail
