/*
 * Catalogues the dither in three variants and the white noise generator. The dither entries come
 * from one function that starts with what holds for all of them, then adds waivers and limits as
 * the shaping and adaptation call for them. The generator writes one channel and begins its
 * sequence again at a reset.
 */
#include <support/catalogue.h>
#include <zerizizerid/dither/dither.h>
#include <zerizizerid/dither/white_noise.h>

#include <algorithm>

namespace dsp::test {
namespace {

// One call sets the distribution, the shaping and the adaptation, so keeping the other two lets
// this parameter change without undoing them.
void SetPdf(Dither& dither, double value) {
    dither.SetDitheringType(DitherPDF{AsWhole<int>(value)}, DitherShaping::kKeep, DitherAdaptive::kKeep);
}

// This is the counterpart for the shaping, which leaves the distribution and the adaptation as
// they were set.
void SetShaping(Dither& dither, double value) {
    dither.SetDitheringType(DitherPDF::kKeep, DitherShaping{AsWhole<int>(value)}, DitherAdaptive::kKeep);
}

Entry<Dither> DitherEntry(std::string name, DitherShaping shaping, DitherAdaptive adaptive) {
    Entry<Dither> entry{
        .name = std::move(name),
        .make =
            [=](const Format& f) {
                auto dither = std::make_unique<Dither>();
                dither->SetNumChannels(f.channels);
                dither->SetSampleRate(f.FloatRate());
                // The shaping and adaptation are captured by value, as the maker runs after this
                // function has returned.
                dither->SetDitheringType(DitherPDF::kTriangular, shaping, adaptive);
                return dither;
            },
        .parameters = {{"bits", 1, 32, Whole(&Dither::SetDitherToBits), Scale::kWhole},
                       // The amount is taken as it is. From some 1e20 steps on, the errors that the filter
                       // feeds back once it is back fill the output for the filter's whole order, as those of
                       // any larger amount do.
                       {"amount", 0, 2, &Dither::SetDitherAmount, Scale::kLinear, {}, {-1e20, 1e20}},
                       {"strength", 0, 60, &Dither::SetStrength},
                       {"pdf", 0, 5, SetPdf, Scale::kWhole},
                       {"shaping", 0, 11, SetShaping, Scale::kWhole}},
        .checks = {.frames = 4096},
        .waived = {{Promise::kCleanTail, "dither goes on through silence"}},
    };
    // The waivers add up: the unshaped entry has the one for its tail, the shaped one has two, and
    // the adaptive one has three.
    if (shaping != DitherShaping::kNone)
        entry.waived.emplace_back(Promise::kAnySplit, "the fade-in and the analyses follow the blocks");
    // Adaptation also sets the block length, so that the analyses work on blocks of 2048 frames.
    if (adaptive != DitherAdaptive::kOff) {
        entry.limits.blockFrames = 2048;
        entry.waived.emplace_back(Promise::kNoAllocation, "every analysis makes a curve");
    }
    return entry;
}

const Catalogued kUnshaped =
    DitherEntry("dither/Dither/unshaped", DitherShaping::kNone, DitherAdaptive::kOff);
const Catalogued kShaped =
    DitherEntry("dither/Dither/shaped", DitherShaping::kSteepStep, DitherAdaptive::kOff);
const Catalogued kAdaptive =
    DitherEntry("dither/Dither/adaptive", DitherShaping::kContoured, DitherAdaptive::kLimited);

const Catalogued kWhiteNoise = Entry<WhiteNoise>{
    .name = "dither/WhiteNoise",
    .kind = Kind::kGenerator,
    .make = [](const Format&) { return std::make_unique<WhiteNoise>(1); },
    .process =
        [](WhiteNoise& noise, Block& b) {
            // Taking off 0.5 moves the numbers down by half, so a draw of 0.25 becomes -0.25 and
            // one of 0.75 becomes 0.25.
            std::generate_n(b.out[0], b.frames, [&] { return static_cast<float>(noise.fRandom() - 0.5); });
        },
    .reset = [](WhiteNoise& noise) { noise.Seed(1); },
    .limits = {.channels = {1}},
};

}  // namespace
}  // namespace dsp::test
