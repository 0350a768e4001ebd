#include <support/catalogue.h>
#include <support/masked_process.h>
#include <zerizizerid/delay/analog_delay.h>

namespace dsp::test {
namespace {

using Delay = analogdelay::AnalogDelayDSP;

/// The shapers take any trash as it is, holding only a curve that would break down; what they shaped dies
/// away in the line once the trash is back.
const std::vector<double> kTrashTaken = {-1e30, 1e30};

/// The delay clamps no feedback. A feedback of -200 stands for any that drives the shaper to its bound with
/// the repeats' sign kept: the line is then full of echoes at the shaper's bound, and the usual 100 % keeps
/// them going as it keeps any echo, so what is left never dies away.
const std::vector<double> kSaturatingFeedback = {-200};

Entry<Delay> InMode(unsigned mode) {
    return {
        .name = "delay/AnalogDelay/mode" + std::to_string(mode),
        .make =
            [mode](const Format& f) {
                auto delay = std::make_unique<Delay>(f.FloatRate(), f.channels, false, true);
                delay->SetDistortionMode(mode);
                delay->SetDelay(30);
                delay->Reset();
                return delay;
            },
        .process = ProcessUnmasked<Delay>,
        .parameters = {{"delayMs", 10, 8000, &Delay::SetDelay, Scale::kLogarithmic},
                       {"feedback", 0, 200, &Delay::SetFeedback, Scale::kLinear, kSaturatingFeedback},
                       {"trash", 0, 100, &Delay::SetTrash, Scale::kLinear, {}, kTrashTaken},
                       {"spread", 0, 200, &Delay::SetSpread},
                       {"sync", 0, 1, &Delay::SetHostTempoSync, Scale::kWhole},
                       {"ratio", 0, 21, Whole(&Delay::SetHostTempoSyncRatio), Scale::kWhole}},
    };
}

const Catalogued kModes[] = {InMode(0), InMode(1), InMode(2)};

}  // namespace
}  // namespace dsp::test
