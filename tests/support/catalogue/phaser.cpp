#include <support/catalogue.h>
#include <support/masked_process.h>
#include <zerizizerid/phaser/complex_phaser.h>

#include <vector>

namespace dsp::test {
namespace {

using Phaser = complexphaser::ComplexPhaser;

auto First(void (Phaser::*set)(unsigned, float)) {
    return [set](Phaser& phaser, double value) { (phaser.*set)(0, static_cast<float>(value)); };
}

/// The radius and feedback at which the phaser holds a value whose all-passes or loop would grow, as its
/// header says.
const std::vector<double> kRadiusEnds = {-0.99999994f, 0.99999994f};
const std::vector<double> kFeedbackEnds = {-99.99999f, 99.99999f};

// A step other than the two named ones tunes the all-passes to 0 Hz, and a top so far beyond the audible
// swings them until their history is huge; either dies away within frames once it is back.
const Catalogued kPhaser = Entry<Phaser>{
    .name = "phaser/ComplexPhaser",
    .make =
        [](const Format& f) {
            auto phaser = std::make_unique<Phaser>(f.FloatRate(), LayoutOf(f));
            for (int c = 0; c < f.channels; ++c) phaser->SetRate(c, 1);
            return phaser;
        },
    .process = ProcessUnmasked<Phaser>,
    .parameters = {{"stages", 1, 6, Whole(&Phaser::SetNumStages), Scale::kWhole},
                   {"shape", 0, 1, Whole(&Phaser::SetSweepShape), Scale::kWhole},
                   {"step", 0, 1, Whole(&Phaser::SetSweepStep), Scale::kWhole, {}, {2}},
                   {"sync", 0, 1, &Phaser::SetSyncChannelsEnable, Scale::kWhole},
                   {"phaseDiff", -180, 180, &Phaser::SetPhaseDiff},
                   {"hz", 20, 20000, First(&Phaser::SetFreq), Scale::kLogarithmic, {}, {1e30}},
                   {"radius", 0.001, 0.999, First(&Phaser::SetR), Scale::kLinear, kRadiusEnds},
                   {"depth", 0, 100, First(&Phaser::SetDepth)},
                   {"rate", 0, 5, First(&Phaser::SetRate)},
                   {"feedback", -90, 90, First(&Phaser::SetFeedbackPercent), Scale::kLinear, kFeedbackEnds}},
};

}  // namespace
}  // namespace dsp::test
