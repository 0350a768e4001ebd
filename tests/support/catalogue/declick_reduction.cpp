/*
 * Catalogues the click reduction as an in-place effect, built from a format's longest block, its
 * sample rate and its channel layout.
 */
#include <support/catalogue.h>
#include <zerizizerid/declick/click_reduction.h>

namespace dsp::test {
namespace {

using clickreduction::ClickReduction;

const Catalogued kClickReduction = Entry<ClickReduction>{
    .name = "declick/ClickReduction",
    .kind = Kind::kInPlaceEffect,
    .make =
        [](const Format& f) {
            return std::make_shared<ClickReduction>(f.maxFrames, f.FloatRate(), LayoutOf(f));
        },
};

}  // namespace
}  // namespace dsp::test
