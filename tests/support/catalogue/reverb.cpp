#include <support/catalogue.h>
#include <zerizizerid/reverb/plate_reverb.h>
#include <zerizizerid/reverb/studio_verb.h>

namespace dsp::test {
namespace {

using Plate = PlateReverb::PlateReverb;

const Catalogued kPlate = Entry<Plate>{
    .name = "reverb/PlateReverb",
    .kind = Kind::kInPlaceEffect,
    .make =
        [](const Format& f) {
            auto plate = std::make_unique<Plate>(f.sampleRate, f.channels);
            plate->SetWetOutPercent(30);
            plate->SetReflectionsDelay(10);
            return plate;
        },
    .parameters = {{"wet", 0, 100, &Plate::SetWetOutPercent},
                   {"width", 0, 3, &Plate::SetWidth},
                   {"roomSize", 0.1, 1, &Plate::SetRoomSize},
                   {"dampingLF", 0, 1, &Plate::SetDampingLF},
                   {"dampingHF", 0, 1, &Plate::SetDampingHF},
                   {"reflectionsMs", 0, 100, &Plate::SetReflectionsDelay},
                   {"lowHz", 20, 20000, &Plate::SetLowCutoffFreq, Scale::kLogarithmic},
                   {"lowQ", 0.2, 12, &Plate::SetLowCutoffQ},
                   {"highHz", 20, 20000, &Plate::SetHighCutoffFreq, Scale::kLogarithmic},
                   {"highQ", 0.2, 12, &Plate::SetHighCutoffQ}},
};

const Catalogued kStudio = Entry<StudioVerb>{
    .name = "reverb/StudioVerb",
    .prepare =
        [](StudioVerb& reverb, const Format& f) {
            reverb.SetChannels(f.channels);
            reverb.SetSampleRate(f.sampleRate);
        },
    .reset = &StudioVerb::Resume,
    .indexedParameters = StudioVerb::kParameterCount,
};

}  // namespace
}  // namespace dsp::test
