/*
 * Describes two silence analyzers and a silence remover for the tests, all built by FromDefaults
 * from one set of default parameters. The analyzers leave their results in their parameter record,
 * where the read functions fetch them after calling Done.
 */
#include <support/catalogue.h>
#include <zerizizerid/silence/delete_silence.h>
#include <zerizizerid/silence/find_levels.h>
#include <zerizizerid/silence/find_silence.h>

namespace dsp::test {
namespace {

using namespace nosilence;

// The record ends with this function, so T has to take what it needs from it during construction.
// The defaults go in first, or they would overwrite the format's values.
template <class T>
std::shared_ptr<T> FromDefaults(const Format& format) {
    SilenceParam record;
    SetDefaultParameter(&record);
    record.channels = format.channels;
    record.sampleRate = format.FloatRate();
    record.reportSound = true;
    return std::make_shared<T>(&record);
}

constexpr const char* kPriming = "the starting level comes from up to 36 frames of the first block";

const Catalogued kFindLevels = Entry<FindLevels>{
    .name = "silence/FindLevels",
    .make = FromDefaults<FindLevels>,
    .read =
        [](FindLevels& finder) {
            // Done comes before the thresholds are read, so that they reflect all the audio
            // processed.
            finder.Done();
            return Readings{finder.GetParam()->silenceThresholdDb, finder.GetParam()->soundThresholdDb};
        },
    .waived = {{Promise::kAnySplit, kPriming}},
};

const Catalogued kFindSilence = Entry<FindSilence>{
    .name = "silence/FindSilence",
    .make = FromDefaults<FindSilence>,
    .read =
        [](FindSilence& finder) {
            finder.Done();
            Readings readings;
            // Without this check, found[0] would reach into an empty list. Otherwise each sound
            // adds its start and then its length, so one of 50 frames at 100 adds 100 and 50.
            if (finder.GetParam()->found.empty()) return readings;
            for (const utils::Range& sound : finder.GetParam()->found[0])
                readings.insert(readings.end(), {static_cast<double>(sound.start), 1.0 * sound.length});
            return readings;
        },
    .waived = {{Promise::kAnySplit, kPriming}, {Promise::kNoAllocation, "the list grows with each sound"}},
};

const Catalogued kDeleteSilence =
    Entry<DeleteSilence>{.name = "silence/DeleteSilence", .make = FromDefaults<DeleteSilence>};

}  // namespace
}  // namespace dsp::test
