// What the engine promises hosts about delay and timing, measured on the output.

#include "engine_rig.h"

#include <support/measures.h>
#include <support/signals.h>

#include <cmath>

namespace dsp::stretch::dezido {
namespace {

using namespace test;

/// At a stretch of 1, what a stream has taken in and not yet given out, in seconds, once it runs steadily.
double HeldBackSeconds(const StreamSetup& setup, bool preserveFormants = false) {
    constexpr unsigned kBlock = 64;
    EngineRig rig{setup};
    rig->SetFormantPreserve(rig.info, preserveFormants);
    Signal in{Noise(kBlock, 0.5)};
    Signal out(1, 4096);
    std::size_t fed = 0;
    std::size_t given = 0;
    while (fed < static_cast<std::size_t>(3 * setup.sampleRate)) {
        unsigned produced = 0;
        EXPECT_TRUE(rig->Process(rig.info, in.Pointers(), kBlock, 0, out.Pointers(), 4096, 0,
                                 EngineRig::kNoEnd, &produced, 0, nullptr));
        fed += kBlock;
        given += produced;
    }
    return static_cast<double>(fed - given) / setup.sampleRate;
}

TEST(DezidoEngine, HoldsBackTheInputThatItsDocumentationGives) {
    const struct {
        StreamSetup setup;
        bool preserveFormants;
        double seconds;
    } cases[] = {
        {kVocoder, false, 0.92},
        {{.vocoder = true, .mode = 10}, false, 0.82},
        {kTimeDomain, false, 0.74 + 7.5 * 0.04},
        {{.segmentMs = 80}, false, 0.74 + 7.5 * 0.08},
        {kTimeDomain, true, 0.74 + 7.5 * 0.04 + 0.1},
        {{.lowLatency = true, .segmentMs = 10}, false, 0.031},
        {{.lowLatency = true, .segmentMs = 15}, false, 0.057},
        {{.lowLatency = true, .segmentMs = 20}, false, 0.06},
        {kLowLatency, false, 2.25 * 0.04 + 0.006},
        {{.lowLatency = true, .segmentMs = 80}, false, 2.25 * 0.08 + 0.006},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setup << (c.preserveFormants ? ", preserving formants" : ""));
        // The documentation rounds; a block of 64 frames may wait in the stream besides.
        EXPECT_NEAR(HeldBackSeconds(c.setup, c.preserveFormants), c.seconds, 0.03 * c.seconds + 64 / 44100.);
    }
}

// In a vocoder stream a change of the stretch by 0.4 % or of the pitch by 0.05 semitones is small, but it
// still takes effect: what follows lands where the stretch puts it.
TEST(DezidoVocoder, ASmallChangeOfRatioStillMovesAClickToItsPlace) {
    constexpr std::size_t kClick = 190000;
    const struct { double stretch, semitones; } cases[] = {{1.004, 0}, {1, 0.05}, {0.996, -0.05}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stretched by " << c.stretch << ", shifted by " << c.semitones);
        EngineRig rig{kCheapVocoder};
        rig->SetStretchFactor(rig.info, c.stretch);
        rig->SetPitchShift(rig.info, c.semitones);
        const Signal output = rig.Run({Impulse(kClick + 10000, kClick)});
        EXPECT_NEAR(static_cast<double>(PeakPosition(output[0])), c.stretch * kClick, 150);
    }
}

}  // namespace
}  // namespace dsp::stretch::dezido
