/*
 * Describes a tone generator and four colours of one noise generator as catalogue entries for the
 * tests. Both kinds are prepared through SetFormat, which hands a generator its channels, sample
 * rate and length; the noise entries then set their colour on top. The noise entries waive the
 * promises that a clock-seeded signal cannot keep, and grey waives one more than the other
 * colours.
 */
#include <support/catalogue.h>
#include <zerizizerid/generators/noise.h>
#include <zerizizerid/generators/tones.h>

#include <algorithm>

namespace dsp::test {
namespace {

template <class Generator>
void SetFormat(Generator& generator, const Format& format) {
    generator.SetChannels(format.channels);
    generator.SetSampleRate(format.sampleRate);
    // The signal lasts at least a minute, however short the format: at 48000 Hz the floor is
    // 2880000 frames, so a totalFrames of 100000 is raised to that. The explicit long long lets
    // std::max take two operands that may differ in type.
    generator.SetDuration(std::max<long long>(format.totalFrames, 60LL * format.sampleRate));
}

const Catalogued kTones = Entry<tones::TonesDSP>{
    .name = "generators/TonesDSP",
    .kind = Kind::kGenerator,
    .prepare = SetFormat<tones::TonesDSP>,
    .reset = &tones::TonesDSP::Resume,
    .indexedParameters = tones::kNumParameters,
};

Entry<noise::NoiseDSP> NoiseEntry(std::string name, noise::Color color) {
    constexpr const char* kSeededByClock = "every restart seeds from the clock";
    constexpr const char* kLeftoverSeededByClock =
        "what a level beyond 240 dB leaves for the filter's latency is noise seeded from the clock, so it "
        "cannot be held to what the highest level leaves";
    return {
        .name = std::move(name),
        .kind = Kind::kGenerator,
        .prepare =
            [color](noise::NoiseDSP& generator, const Format& format) {
                SetFormat(generator, format);
                // The lambda holds its own copy of color, because the entry that carries it
                // outlives this call to NoiseEntry.
                generator.SetParameter(noise::kColor, static_cast<float>(color));
            },
        .indexedParameters = noise::kNumParameters,
        // A level above 240 dB is taken as 240. Grey noise comes out after the filter's latency, so what was
        // made at any level plays on for as long once the level is back.
        .indexedEnds = {{.index = noise::kLevel, .clampedAt = {240}}},
        .waived = color == noise::kGrey ? std::vector<Waiver>{{Promise::kAnySplit, kSeededByClock},
                                                              {Promise::kIndependence, kSeededByClock},
                                                              {Promise::kBadSetting, kLeftoverSeededByClock}}
                                        : std::vector<Waiver>{{Promise::kAnySplit, kSeededByClock},
                                                              {Promise::kIndependence, kSeededByClock}},
    };
}

const Catalogued kBrown = NoiseEntry("generators/NoiseDSP/brown", noise::kBrown);
const Catalogued kPink = NoiseEntry("generators/NoiseDSP/pink", noise::kPink);
const Catalogued kWhite = NoiseEntry("generators/NoiseDSP/white", noise::kWhite);
const Catalogued kGrey = NoiseEntry("generators/NoiseDSP/grey", noise::kGrey);

}  // namespace
}  // namespace dsp::test
