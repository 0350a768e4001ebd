/*
 * Describes a stereo widener and a stereo expander for the tests, each built with starting
 * settings of its own. The widener's parameters are listed with their ranges and setters, while
 * the expander's are reached by index.
 */
#include <support/catalogue.h>
#include <zerizizerid/stereo/stereo_expander.h>
#include <zerizizerid/stereo/stereo_widener.h>

namespace dsp::test {
namespace {

using Widener = StereoWidener::StereoWidener;

const Catalogued kWidener = Entry<Widener>{
    .name = "stereo/StereoWidener",
    .kind = Kind::kInPlaceEffect,
    .make =
        [](const Format& f) {
            auto widener = std::make_unique<Widener>(f.FloatRate(), f.channels);
            widener->SetWidth(0.5f);
            // Starts away from 0, the delay that makeTransparent sets. That function leaves the
            // width alone, so it relies on the delay by itself to make the widener transparent.
            widener->SetDelay(5);
            return widener;
        },
    .parameters = {{"width", -1, 1, &Widener::SetWidth}, {"delayMs", -15, 15, &Widener::SetDelay}},
    .makeTransparent = [](Widener& widener) { widener.SetDelay(0); },
    .waived = {{Promise::kReset, "the delayed audio stays"}},
};

const Catalogued kExpander = Entry<StereoExpanderDSP>{
    .name = "stereo/StereoExpanderDSP",
    .make =
        [](const Format& f) {
            auto expander = std::make_unique<StereoExpanderDSP>();
            expander->SetChannels(f.channels);
            expander->SetSampleRate(f.sampleRate);
            expander->SetParameter(StereoExpanderDSP::kPanPercent, 20);
            expander->SetParameter(StereoExpanderDSP::kWidthPercent, 150);
            return expander;
        },
    .indexedParameters = StereoExpanderDSP::kParameterCount,
};

}  // namespace
}  // namespace dsp::test
