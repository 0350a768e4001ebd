#include <support/catalogue.h>
#include <zerizizerid/guitarsuite/box_modeler.h>
#include <zerizizerid/guitarsuite/garage_fuzz.h>
#include <zerizizerid/guitarsuite/retro.h>
#include <zerizizerid/guitarsuite/rez.h>
#include <zerizizerid/guitarsuite/smooth_overdrive.h>
#include <zerizizerid/guitarsuite/straight_fuzz.h>
#include <zerizizerid/guitarsuite/talk_box.h>

namespace dsp::test {
namespace {

using namespace guitarsuite;
using boxmodeler::BoxModeler;
using talkbox::TalkBox;

template <class Effect>
void ProcessAll(Effect& effect, Block& b) {
    effect.ProcessInPlace(b.frames, b.out, {});
}

/// Any mode beyond the named ones bypasses the filter and holds its state until a named one is back.
const std::vector<double> kOtherMode = {3};

/// Where the filters hold a resonance that would make the loop grow, as Rez's header says: far enough below
/// 0 at the usual cutoff (the lower the cutoff, the further below 0 the hold begins), and from about 1.195
/// up.
const std::vector<double> kHeldResonances = {-100, 1.2};
/// The ladder takes any resonance as it is: a strong one either way makes it sing into its clipper, and a
/// negative one thins it out.
const std::vector<double> kLadderResonances = {-1e30, -1};

template <class Filter>
Entry<Filter> FilterEntry(std::string name, std::vector<Parameter<Filter>> modes,
                          std::vector<double> resonanceEnds, std::vector<double> resonancesTaken) {
    modes.front().alsoTakes = kOtherMode;
    // A cutoff below 0 Hz runs at 0 Hz.
    modes.push_back({"cutoffHz", 20, 20000, &Filter::SetCutoff, Scale::kLogarithmic, {0}});
    modes.push_back({"resonance", 0, 1, &Filter::SetResonance, Scale::kLinear, std::move(resonanceEnds),
                     std::move(resonancesTaken)});
    return {
        .name = std::move(name),
        .kind = Kind::kInPlaceEffect,
        .make = [](const Format& f) { return std::make_unique<Filter>(f.FloatRate(), LayoutOf(f)); },
        .process = ProcessAll<Filter>,
        .parameters = std::move(modes),
    };
}

template <class Effect>
Entry<Effect> DistortionEntry(std::string name) {
    return {
        .name = std::move(name),
        .kind = Kind::kInPlaceEffect,
        .make = [](const Format& f) { return std::make_unique<Effect>(LayoutOf(f)); },
        .process = ProcessAll<Effect>,
        .parameters = {{"inputDb", -30, 20, &Effect::SetInputGain},
                       {"overdrive", 0, 10, &Effect::SetOverdrive},
                       {"trash", 0, 1, &Effect::SetTrash},
                       {"mixPercent", 0, 100, &Effect::SetMixPercent},
                       {"outputDb", -40, 10, &Effect::SetOutputGain}},
    };
}

// The model and the microphone stay fixed, since choosing one allocates. This pair has the longest response.
const Catalogued kBoxModeler = Entry<BoxModeler>{
    .name = "guitarsuite/BoxModeler",
    .kind = Kind::kInPlaceEffect,
    .make =
        [](const Format& f) {
            auto box = std::make_unique<BoxModeler>(44100, LayoutOf(f), f.maxFrames);
            box->SetBoxModel(13);
            box->SetMicType(1);
            box->SetSampleRate(f.FloatRate());
            return box;
        },
    .process = ProcessAll<BoxModeler>,
    .parameters = {{"mixPercent", 0, 100, &BoxModeler::SetMixPercent},
                   {"separationMs", -30, 30, &BoxModeler::SetMicSeparation},
                   {"spread", 0, 1, &BoxModeler::SetMicSpread}},
    .checks = {.tolerance = 2e-6},
};

const Catalogued kRetro = FilterEntry<retro::Retro>(
    "guitarsuite/Retro", {{"mode", 0, 2, Whole(&retro::Retro::SetMode), Scale::kWhole}}, {},
    kLadderResonances);
const Catalogued kRez = FilterEntry<rez::Rez>(
    "guitarsuite/Rez", {{"mode", 0, 2, Whole(&rez::Rez::SetMode), Scale::kWhole}}, kHeldResonances, {});
const Catalogued kTalkBox =
    FilterEntry<TalkBox>("guitarsuite/TalkBox",
                         {{"mode", 0, 2, Whole(&TalkBox::SetFilterMode), Scale::kWhole},
                          {"vowel", 0, 4, Whole(&TalkBox::SetVowelMode), Scale::kWhole}},
                         {}, kLadderResonances);

const Catalogued kGarageFuzz = DistortionEntry<garagefuzz::GarageFuzz>("guitarsuite/GarageFuzz");
const Catalogued kSmoothOverdrive =
    DistortionEntry<smoothoverdrive::SmoothOverdrive>("guitarsuite/SmoothOverdrive");
const Catalogued kStraightFuzz = DistortionEntry<straightfuzz::StraightFuzz>("guitarsuite/StraightFuzz");

}  // namespace
}  // namespace dsp::test
