#include <support/catalogue.h>
#include <support/masked_process.h>
#include <zerizizerid/chorusflanger/chorus_flanger_device.h>

#include <vector>

namespace dsp::test {
namespace {

using Model = chorusflanger::ChorusFlangerModel;
using Device = chorusflanger::ChorusFlangerDevice;

auto OfVoice(void (Model::*set)(unsigned, float)) {
    return [set](Model& model, double value) { (model.*set)(0, static_cast<float>(value)); };
}

/// A depth so large that it raises the delay past the longest tap, which the model holds at 32768 samples;
/// the tap then glides back a tenth of a sample a frame once the depth is back.
const std::vector<double> kLongestTapDepth = {200};
/// A negative cutoff is taken as 0, where the filter stands still.
const std::vector<double> kStillCutoff = {0};

const Catalogued kModel = Entry<Model>{
    .name = "chorusflanger/Model",
    .make = [](const Format& f) { return std::make_unique<Model>(f.FloatRate(), LayoutOf(f), f.maxFrames); },
    .process = ProcessUnmasked<Model>,
    .parameters = {{"delayMs", 2, 100, OfVoice(&Model::SetDelay)},
                   {"semitones", 0, 6, OfVoice(&Model::SetDelayModDepth), Scale::kLinear, kLongestTapDepth},
                   {"rate", 0.1, 20, OfVoice(&Model::SetDelayModRate)},
                   {"saturation", 0, 10, OfVoice(&Model::SetDistAmount)},
                   {"feedback", 0, 1, &Model::SetFeedbackGain},
                   {"lowCutoff", 20, 50000, &Model::SetLowCutoff, Scale::kLinear, kStillCutoff},
                   {"highCutoff", 20, 50000, &Model::SetHighCutoff, Scale::kLinear, kStillCutoff},
                   {"transientSpeed", 0.01, 100, &Model::SetTransSpeed},
                   {"pitch", 0, 1, &Model::SetPitchShift, Scale::kWhole},
                   {"preMono", 0, 1, &Model::SetPreMono, Scale::kWhole}},
    .checks = {.tolerance = 1e-5},
};

Entry<Device> InMode(Device::Mode mode, const std::string& name) {
    return {
        .name = "chorusflanger/Device/" + name,
        .make =
            [mode](const Format& f) {
                return std::make_unique<Device>(mode, f.FloatRate(), LayoutOf(f), f.maxFrames);
            },
        .process = ProcessUnmasked<Device>,
        .parameters = {{"speed", 0.1, 10, &Device::SetSpeed},
                       {"width", 0, 6, &Device::SetWidth},
                       {"intensity", 0, 6, &Device::SetIntensity},
                       {"enhancement", 0, 10, &Device::SetTransientEnhancement}},
        .waived = {{Promise::kAnySplit, "the gains glide to the mode's values a block at a time"},
                   {Promise::kReset, "a reset does not repeat the first glide of the gains"}},
    };
}

const Catalogued kDevices[] = {InMode(Device::kChorus, "chorus"), InMode(Device::kFlanger, "flanger")};

}  // namespace
}  // namespace dsp::test
