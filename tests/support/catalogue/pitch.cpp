/*
 * Describes a pitch shifter in two settings and a pitch corrector for the tests. The shifter is
 * set up through its own parameters, while the corrector runs inside LiveCorrection, which passes
 * calls on and overwrites the opening frames of the output with zeros.
 */
#include <support/catalogue.h>
#include <zerizizerid/pitch/pitch_correct_dsp.h>
#include <zerizizerid/pitch/stretch.h>

#include <algorithm>

namespace dsp::test {
namespace {

Entry<Stretch> ShifterEntry(const std::string& name, float ratio, float quality) {
    return {
        .name = name,
        .prepare =
            [=](Stretch& shifter, const Format& format) {
                shifter.SetChannels(format.channels);
                shifter.SetSampleRate(format.sampleRate);
                shifter.SetParameter(Stretch::kRatio, ratio);
                shifter.SetParameter(Stretch::kQuality, quality);
                shifter.Resume();
            },
        .reset = &Stretch::Resume,
        .indexedParameters = Stretch::kParameterCount,
        .waived = {{Promise::kLatency,
                    "the latency is the opening silence; splices move the sound around it"}},
    };
}

// The two entries lie on either side of a ratio of 1 and use different qualities.
const Catalogued kShifter = ShifterEntry("pitch/Stretch", 1.25f, 0);
const Catalogued kSearchingShifter = ShifterEntry("pitch/Stretch/Searched", 0.8f, 2);

/// A host that silences the frames which the effect leaves unwritten during its latency.
struct LiveCorrection {
    explicit LiveCorrection(const Format& format) {
        effect.SetChannels(format.channels);
        effect.SetSampleRate(format.sampleRate);
        // An hour of frames, 172800000 at 48000 Hz. The LL makes the product 64 bits wide; a
        // 32-bit int would overflow at 600 kHz.
        effect.SetDuration(3600LL * format.sampleRate);
        effect.Initialize(false, true);
        effect.Resume();
        // Taken once the effect is fully set up, and then only counted down.
        unwritten = GetLatency();
    }

    void Process(Block& block) {
        effect.Process(block.in, block.out, block.frames);
        // With a latency of 1000 and blocks of 400 frames, the first two blocks are silenced
        // whole, the third loses its first 200 frames, and later ones are left alone because
        // unwritten has reached 0.
        const int frames = std::min(unwritten, block.frames);
        for (int c = 0; c < block.channels; ++c) std::fill_n(block.out[c], frames, 0.0f);
        unwritten -= frames;
    }

    int GetLatency() const { return static_cast<int>(effect.GetLatency(true)); }
    void SetParameter(int index, float value) { effect.SetParameter(index, value); }
    void GetBounds(int index, float& min, float& max) { effect.GetBounds(index, min, max); }

    PitchCorrectDSP effect;
    int unwritten = 0;
};

const Catalogued kCorrector = Entry<LiveCorrection>{
    .name = "pitch/PitchCorrectDSP",
    .indexedParameters = PitchCorrectDSP::kParameterCount,
};

}  // namespace
}  // namespace dsp::test
