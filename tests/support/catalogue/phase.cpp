/*
 * Describes a phase correction effect for the tests, limited to two channels, with Resume as its
 * reset and kAutoAlign at 0 as its transparent setting.
 */
#include <support/catalogue.h>
#include <zerizizerid/phase/auto_phase_correction.h>

namespace dsp::test {
namespace {

const Catalogued kAutoPhase = Entry<AutoPhaseCorrection>{
    .name = "phase/AutoPhaseCorrection",
    .prepare =
        [](AutoPhaseCorrection& effect, const Format& f) {
            effect.SetChannels(f.channels);
            effect.SetSampleRate(f.sampleRate);
            // Resume comes last, so that the effect starts with the channels and rate just set.
            effect.Resume();
        },
    .process = [](AutoPhaseCorrection& effect, Block& b) { effect.ProcessReplacing(b.in, b.out, b.frames); },
    .reset = &AutoPhaseCorrection::Resume,
    .indexedParameters = AutoPhaseCorrection::kParameterCount,
    .makeTransparent =
        [](AutoPhaseCorrection& effect) { effect.SetParameter(AutoPhaseCorrection::kAutoAlign, 0); },
    .limits = {.channels = {2}},
};

}  // namespace
}  // namespace dsp::test
