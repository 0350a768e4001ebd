/*
 * Catalogues the hiss reduction and the capture of a noise floor. The reduction is given a flat
 * floor by hand, so it runs without a capture, and its parameters are written straight into its
 * record. The capture takes fixed blocks of 4096 frames and is judged by the floor and levels it
 * has gathered.
 */
#include <support/catalogue.h>
#include <zerizizerid/denoise/capture_noise_floor.h>
#include <zerizizerid/denoise/no_hiss_process.h>

#include <algorithm>

namespace dsp::test {
namespace {

using namespace nohiss;

// The defaults go in first so that the format's channels and rate survive them.
NOHISS HissRecordFor(const Format& format) {
    NOHISS record;
    SetDefaultParameter(&record);
    record.channels = format.channels;
    record.sampleRate = format.sampleRate;
    return record;
}

// A pointer to the field lets one function make the setter for any float in the record.
Parameter<NoHissProcess> Setting(std::string name, double low, double high, float NOHISS::*field,
                                 std::vector<double> clampedAt = {}) {
    return {std::move(name),
            low,
            high,
            [field](NoHissProcess& process, double value) {
                process.GetParam()->*field = static_cast<float>(value);
                // Writing the field alone does not tell the process about it, so this call has to
                // follow each change.
                process.ParameterChanged();
            },
            Scale::kLinear,
            std::move(clampedAt)};
}

const Catalogued kNoHiss = Entry<NoHissProcess>{
    .name = "denoise/NoHissProcess",
    .make =
        [](const Format& f) {
            const NOHISS record = HissRecordFor(f);
            auto process = std::make_unique<NoHissProcess>(&record);
            // Each channel's floor is filled over the whole FFT size before Resume, so that the
            // stream starts with it in place.
            for (int c = 0; c < f.channels; ++c)
                std::fill_n(process->GetParam()->floor[c], record.fftSize, 1e-3f);
            process->Resume();
            return process;
        },
    .reset = &NoHissProcess::Resume,
    .parameters = {Setting("transitionDb", 0, 30, &NOHISS::transitionDb),
                   Setting("reductionDb", 0, 100, &NOHISS::reductionDb),
                   // A smoothing from -240 down runs at -240.
                   Setting("smoothingPercent", 0, 100, &NOHISS::smoothingPercent, {-240})},
};

const Catalogued kCaptureFloor = Entry<CaptureNoiseFloor>{
    .name = "denoise/CaptureNoiseFloor",
    .make =
        [](const Format& f) {
            const NOHISS record = HissRecordFor(f);
            return std::make_unique<CaptureNoiseFloor>(&record);
        },
    .read =
        [](CaptureNoiseFloor& capture) {
            capture.Done();
            const NOHISS& record = *capture.GetParam();
            // Without a channel there is no first floor to read, so the readings stay empty.
            if (record.channels < 1) return Readings{};
            // The floor is read for the first channel alone, but the band level for each: two
            // channels give the FFT size plus two readings.
            Readings readings(record.capturedFloor[0], record.capturedFloor[0] + record.fftSize);
            readings.insert(readings.end(), record.bandLevelDb, record.bandLevelDb + record.channels);
            return readings;
        },
    .limits = {.blockFrames = 4096, .fixedBlocks = true},
};

}  // namespace
}  // namespace dsp::test
