/*
 * Describes the harmonic exciter to the test catalogue, one entry for each of three modes, all
 * starting at an amount of 6 and sweeping the same parameters.
 */
#include <support/catalogue.h>
#include <zerizizerid/exciter/harmonic_exciter.h>

namespace dsp::test {
namespace {

using Exciter = HarmonicExciter::HarmonicExciter;

Entry<Exciter> ExciterEntry(const std::string& variant, Exciter::Mode mode, std::vector<Waiver> waived = {}) {
    return {
        .name = "exciter/HarmonicExciter/" + variant,
        .kind = Kind::kInPlaceEffect,
        .make =
            [mode](const Format& f) {
                auto exciter = std::make_unique<Exciter>(f.FloatRate(), f.channels);
                // The mode is captured by value, because this runs after ExciterEntry has
                // returned.
                exciter->SetMode(mode);
                exciter->SetAmount(6);
                return exciter;
            },
        .parameters = {{"amountDb", 0, 15, &Exciter::SetAmount},
                       {"mixPercent", 0, 100, &Exciter::SetMixPercent}},
        .waived = std::move(waived),
    };
}

const Catalogued kRetro = ExciterEntry("retro", Exciter::kRetro);
const Catalogued kTape = ExciterEntry("tape", Exciter::kTape);
// The waiver covers this mode alone; the other two still have to keep the reset promise.
const Catalogued kTube = ExciterEntry("tube", Exciter::kTube, {{Promise::kReset, "the envelopes stay"}});

}  // namespace
}  // namespace dsp::test
