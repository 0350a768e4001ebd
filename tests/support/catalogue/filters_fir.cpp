/*
 * Describes the in-place FIR filter to the test catalogue, with parameters that design its
 * coefficients anew.
 */
#include <support/catalogue.h>
#include <zerizizerid/filters/fir_filter.h>

namespace dsp::test {
namespace {

// The latency is half of this, so 128 gives 64 frames.
constexpr int kOrder = 128;

const Catalogued kFirFilter = Entry<FIRFilter>{
    .name = "filters/FIRFilter",
    .kind = Kind::kInPlaceEffect,
    .prepare =
        [](FIRFilter& filter, const Format& format) {
            // Its buffer is one channel; the host's other channels would keep their input, bad samples too.
            if (format.channels != 1) throw FormatRefused("the filter takes one channel");
            // The lower edge of 0.01 holds only until a parameter moves: "upper edge" designs from
            // 0, and "order" from 0.1 to 0.3.
            filter.GenerateFIRCoeffs(0.01, 0.3, kOrder);
        },
    .process = [](FIRFilter& filter, Block& block) { filter.Process(block.out[0], block.frames); },
    .latency = [](FIRFilter&) { return kOrder / 2; },
    .parameters = {{"upper edge", 0, 0.5,
                    [](FIRFilter& filter, double edge) { filter.GenerateFIRCoeffs(0, edge, kOrder); }},
                   {"order", 0, 512,
                    [](FIRFilter& filter, double order) {
                        filter.GenerateFIRCoeffs(0.1, 0.3, AsWhole<int>(order));
                    },
                    Scale::kWhole}},
    .limits = {.channels = {1}},
};

}  // namespace
}  // namespace dsp::test
