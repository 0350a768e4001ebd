/*
 * Catalogues noise reduction of two sorts: one that works from a print captured beforehand, and
 * adaptive ones that learn the noise as they run. The first needs a whole capture before it can be
 * made, so its maker plays generated noise through the same capture that has an entry of its own.
 * The adaptive entries share their waivers and the number of frames they are given to learn in.
 * The constants build on one another, so their order matters.
 */
#include <support/catalogue.h>
#include <support/signals.h>
#include <zerizizerid/denoise/adaptive_noise.h>
#include <zerizizerid/denoise/capture_noise_print.h>
#include <zerizizerid/denoise/no_noise_process.h>
#include <zerizizerid/denoise/single_channel_adaptive_noise.h>

#include <type_traits>

namespace dsp::test {
namespace {

using nonoise::CaptureNoisePrint;
using nonoise::NONOISE;
using nonoise::NoNoiseProcess;

// This is both the block length of the capture and the size from which the length of its tables
// follows.
constexpr int kPrintSize = 4096;

std::unique_ptr<CaptureNoisePrint> MakeCapture(const Format& format) {
    NONOISE record;
    SetDefaultParameter(&record);
    record.channels = static_cast<std::int16_t>(format.channels);
    return std::make_unique<CaptureNoisePrint>(&record);
}

const Catalogued kCapture = Entry<CaptureNoisePrint>{
    .name = "denoise/CaptureNoisePrint",
    .make = MakeCapture,
    .read =
        [](CaptureNoisePrint& capture) {
            // The capture has to be finished before its tables are read.
            capture.Done();
            const NONOISE& record = *capture.GetParam();
            Readings readings;
            // Each table holds 4096 / 2 + 1 = 2049 values for a channel. Two channels thus give 3
            // * 2 * 2049 = 12294 readings, table by table.
            for (double** table : {record.binMin, record.noisePrint, record.binMax})
                for (int c = 0; c < record.channels; ++c)
                    readings.insert(readings.end(), table[c], table[c] + kPrintSize / 2 + 1);
            return readings;
        },
    .limits = {.blockFrames = kPrintSize, .fixedBlocks = true},
};

// The selection is set before the capture starts, and Done comes before the record is handed on,
// so the reduction gets a finished print.
std::unique_ptr<NoNoiseProcess> MakeReduction(const Format& format) {
    // This makes 16384 frames, which four calls use up when each takes a full block.
    constexpr int kLength = 4 * kPrintSize;
    Signal noise = NoiseSignal(format.channels, kLength, 0.01);
    const auto capture = MakeCapture(format);
    capture->SetSelection(0, kLength);
    capture->Start(nullptr);
    // A host stops at the end of its noise, whatever the capture says.
    for (long long at = 0; at < kLength && !capture->IsCompleted();) {
        std::vector<float*> pointers;
        // The pointers are built anew on each turn, because the place to read from moves on by
        // what the last call took.
        for (Samples& channel : noise) pointers.push_back(channel.data() + at);
        const long long taken = capture->Analyze(pointers.data(), format.channels, kPrintSize);
        // A call that takes nothing would leave the position where it is and the loop without an
        // end.
        if (taken <= 0) break;
        at += taken;
    }
    capture->Done();
    return std::make_unique<NoNoiseProcess>(capture->GetParam());
}

template <class Field>
auto Edit(Field NONOISE::*field) {
    // One template serves fields of differing types. Whole-number fields go through AsWhole and
    // the others through a plain cast, chosen at compile time; the process is then told of the
    // change.
    return [field](NoNoiseProcess& process, double value) {
        if constexpr (std::is_integral_v<Field>)
            process.GetParam()->*field = AsWhole<Field>(value);
        else
            process.GetParam()->*field = static_cast<Field>(value);
        process.ParameterChanged();
    };
}

const Catalogued kReduction = Entry<NoNoiseProcess>{
    .name = "denoise/NoNoiseProcess",
    .make = MakeReduction,
    .prepare = [](NoNoiseProcess& process, const Format&) { process.Resume(); },
    .parameters = {{"curveOffset", 0, 1, Edit(&NONOISE::curveOffset)},
                   {"gainDb", -20, 20, Edit(&NONOISE::gainDb)},
                   {"ratioExponent", 0, 4, Edit(&NONOISE::ratioExponent)},
                   {"outputMode", 1, 2, Edit(&NONOISE::outputMode), Scale::kWhole},
                   {"reductionDb", 0, 100, Edit(&NONOISE::reductionDb)},
                   {"smoothingPercent", 0, 100, Edit(&NONOISE::smoothingPercent)}},
};

constexpr int kAdaptiveParameters = 14;
// The mode's index lies among the 14 indexed parameters, so it belongs to the range offered for
// the entry in mode 0.
constexpr int kModeParameter = 11;
constexpr int kFramesToLearn = 24576;

// This has to stay above the list below, which copies its first element during static
// initialisation; in the other order it would read a vector not yet built.
const std::vector<Waiver> kFreshNoiseAtARebuild = {
    {Promise::kReset, "a rebuild draws its faint noise from further along the object's own sequence"}};

/// The family's own tests hold these reducers to finite output and a profile learnt again after a bad
/// setting.
const std::vector<Waiver> kLearnsAfreshAfterASettingBeyondItsBounds = {
    kFreshNoiseAtARebuild.front(),
    {Promise::kBadSetting,
     "what a threshold below its bounds, or with more than one channel a strength beyond them, taught is "
     "forgotten once it is back and learnt afresh, which takes longer than a second"}};

/// A release that long holds the gains where they were; they settle within the second once it is back.
const std::vector<IndexedEnds> kAdaptiveEnds = {{.index = 10, .alsoTakes = {1e30}}};
/// With one channel, what a strength beyond its bounds taught is forgotten and learnt again within the
/// second.
const std::vector<IndexedEnds> kSingleChannelEnds = {{.index = 4, .alsoTakes = {-1e30, 1e30}},
                                                     {.index = 10, .alsoTakes = {1e30}}};

// The entry in mode 0 offers the indexed parameters and the other mode offers none, so they are
// not gone through twice. The exact comparison holds because the modes passed in are the whole
// numbers 0 and 1.
Entry<AdaptiveNoise> AdaptiveEntry(const std::string& name, float mode) {
    return {
        .name = name,
        .prepare =
            [mode](AdaptiveNoise& effect, const Format& format) {
                // The mode is set before the usual preparation, so that the stream starts in it.
                effect.SetParameter(kModeParameter, mode);
                usual::Prepare(effect, format);
            },
        .indexedParameters = mode == 0 ? kAdaptiveParameters : 0,
        .indexedEnds = kAdaptiveEnds,
        .checks = {.frames = kFramesToLearn},
        .waived = kLearnsAfreshAfterASettingBeyondItsBounds,
    };
}

const Catalogued kAdaptive = AdaptiveEntry("denoise/AdaptiveNoise", 0);
const Catalogued kLinearPhase = AdaptiveEntry("denoise/AdaptiveNoise/LinearPhase", 1);

// This reducer takes one channel as a plain pair of pointers, so the entry is limited to mono and
// hands over the first channel.
const Catalogued kSingleChannel = Entry<SingleChannelAdaptiveNoise>{
    .name = "denoise/SingleChannelAdaptiveNoise",
    .prepare =
        [](SingleChannelAdaptiveNoise& effect, const Format& format) {
            effect.SetSampleRate(format.sampleRate);
            effect.Resume();
        },
    .process = [](SingleChannelAdaptiveNoise& effect,
                  Block& b) { effect.Process(b.in[0], b.out[0], b.frames); },
    .reset = &SingleChannelAdaptiveNoise::Resume,
    .indexedParameters = kAdaptiveParameters,
    .indexedEnds = kSingleChannelEnds,
    .limits = {.channels = {1}},
    .checks = {.frames = kFramesToLearn},
    .waived = kLearnsAfreshAfterASettingBeyondItsBounds,
};

}  // namespace
}  // namespace dsp::test
