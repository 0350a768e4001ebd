#include <support/catalogue.h>
#include <support/masked_process.h>
#include <zerizizerid/phaser/complex_phaser.h>

namespace dsp::test {
namespace {

using Phaser = complexphaser::ComplexPhaser;

auto First(void (Phaser::*set)(unsigned, float)) {
    return [set](Phaser& phaser, double value) { (phaser.*set)(0, static_cast<float>(value)); };
}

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
                   {"step", 0, 1, Whole(&Phaser::SetSweepStep), Scale::kWhole},
                   {"sync", 0, 1, &Phaser::SetSyncChannelsEnable, Scale::kWhole},
                   {"phaseDiff", -180, 180, &Phaser::SetPhaseDiff},
                   {"hz", 20, 20000, First(&Phaser::SetFreq), Scale::kLogarithmic},
                   {"radius", 0.001, 0.999, First(&Phaser::SetR)},
                   {"depth", 0, 100, First(&Phaser::SetDepth)},
                   {"rate", 0, 5, First(&Phaser::SetRate)},
                   {"feedback", -90, 90, First(&Phaser::SetFeedbackPercent)}},
};

}  // namespace
}  // namespace dsp::test
