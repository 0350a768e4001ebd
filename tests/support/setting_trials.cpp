/*
 * Plays the same programme through two rigs from `make`, one kept at the usual setting and one
 * given the value for a while, and compares how they end. Both runs go through Played(), which
 * touches the setting only between blocks, so the clean run gets the same calls to `set`, with the
 * usual value each time. SettingFaults() lays out the timeline, gathers what the checks find in
 * one string, and turns an exception into a fault as well.
 */
#include <support/setting_trials.h>

#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>

#include <cmath>
#include <exception>
#include <sstream>

namespace dsp::test {
namespace {

constexpr double kChangeSeconds = 0.5;
constexpr double kRestoreSeconds = 1;
constexpr double kComparedSeconds = 1;
constexpr double kRecoveredDb = -60;

/// The output, with the setting at `value` from `change` to `restore` and at its usual value otherwise.
Signal Played(const SettingCase& setting, float value, const Signal& input, const SettingStream& stream,
              std::size_t change, std::size_t restore, std::string& faults) {
    SettingRig rig = setting.make();
    rig.set(setting.usual);
    std::size_t done = 0;
    return RunInBlocks(input, stream.blockFrames, [&](float** in, float** out, int frames) {
        // The equality is met because SettingFaults() rounds `change` and `restore` down to whole
        // blocks; a point inside a block would be stepped over and the setting left alone.
        if (done == change) {
            rig.set(value);
            if (rig.get && !std::isfinite(value) && rig.get() != setting.usual)
                faults += "the getter reads " + std::to_string(rig.get()) + "; ";
        }
        if (done == restore) rig.set(setting.usual);
        rig.process(in, out, frames);
        done += static_cast<std::size_t>(frames);
    });
}

/// The energy of the difference over that of `clean`, in dB.
double DifferenceDb(const Signal& clean, const Signal& actual) {
    double cleanEnergy = 0;
    double differenceEnergy = 0;
    for (int c = 0; c < clean.Channels(); ++c) {
        cleanEnergy += Energy(clean[c]);
        differenceEnergy += Energy(Difference(clean[c], actual[c]));
    }
    // Equal signals give log10(0), minus infinity, which passes any limit; an energy ratio of 1e-6
    // gives -60 dB.
    return 10 * std::log10(differenceEnergy / cleanEnergy);
}

/// The largest difference of a sample over the peak of `clean`, in dB.
double PeakDifferenceDb(const Signal& clean, const Signal& actual) {
    return 20 * std::log10(MaxDifference(actual, clean) / Peak(clean));
}

}  // namespace

std::string SettingFaults(const SettingCase& setting, float value, const SettingStream& stream) {
    const std::size_t block = static_cast<std::size_t>(stream.blockFrames);
    const auto blocksIn = [&](double seconds) {
        // At 48 kHz in blocks of 512, 0.5 s is 24000 frames, which hold 46 whole blocks: 23552.
        return FramesIn(seconds, stream.sampleRate) / block * block;
    };
    const std::size_t change = blocksIn(kChangeSeconds);
    const std::size_t restore = blocksIn(kRestoreSeconds);
    const std::size_t compared = FramesIn(kComparedSeconds, stream.sampleRate);
    // At 48 kHz with the defaults this is 47616 + 24000 + 48000 = 119616 frames, compared from
    // frame 71616 on.
    const std::size_t frames = restore + FramesIn(setting.settleSeconds, stream.sampleRate) + compared;
    const Signal input = Programme(stream.channels, frames, stream.sampleRate);

    std::string faults;
    try {
        std::string ignored;
        const Signal clean =
            Played(setting, setting.usual, input, stream, change, restore, ignored).Slice(frames - compared);
        const Signal out = Played(setting, value, input, stream, change, restore, faults);
        if (setting.finiteInForce && !AllFinite(out.Slice(change, restore - change)))
            faults += "not finite while in force; ";
        // One chain, so output that is not finite is reported once and not measured in dB. The
        // limits below read !(x <= limit) so that a NaN level counts as a fault too.
        if (!AllFinite(out.Slice(restore))) {
            faults += "not finite once back; ";
        } else if (const double db = DifferenceDb(clean, out.Slice(frames - compared));
                   setting.forgets && !(db <= kRecoveredDb)) {
            std::ostringstream text;
            text << "the last second is " << db << " dB from the clean run's; ";
            faults += text.str();
        } else if (const double peakDb = PeakDifferenceDb(clean, out.Slice(frames - compared));
                   setting.forgets && setting.everySample && !(peakDb <= kRecoveredDb)) {
            std::ostringstream text;
            text << "a sample of the last second is " << peakDb << " dB from the clean run's peak; ";
            faults += text.str();
        }
    } catch (const std::exception& exception) {
        faults += std::string("throws ") + exception.what();
    }
    return faults;
}

}  // namespace dsp::test
