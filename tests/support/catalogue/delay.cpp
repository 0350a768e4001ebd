#include <support/catalogue.h>
#include <support/masked_process.h>
#include <zerizizerid/delay/analog_delay.h>

namespace dsp::test {
namespace {

using Delay = analogdelay::AnalogDelayDSP;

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
                       {"feedback", 0, 200, &Delay::SetFeedback},
                       {"trash", 0, 100, &Delay::SetTrash},
                       {"spread", 0, 200, &Delay::SetSpread},
                       {"sync", 0, 1, &Delay::SetHostTempoSync, Scale::kWhole},
                       {"ratio", 0, 21, Whole(&Delay::SetHostTempoSyncRatio), Scale::kWhole}},
    };
}

const Catalogued kModes[] = {InMode(0), InMode(1), InMode(2)};

}  // namespace
}  // namespace dsp::test
