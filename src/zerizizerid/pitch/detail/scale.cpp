/*
 * Builds the notes of a scale over one octave and finds the ratio that moves a measured pitch to
 * the nearest of them. GetFrequencies() makes the scale from a reference pitch, and
 * GetCorrectRatio() shifts it by octaves until it surrounds the pitch. A ratio of 1 stands for no
 * correction, which is also the answer for pitches that cannot be placed.
 */
#include <zerizizerid/pitch/detail/scale.h>

#include <zerizizerid/utils/detail/semitones.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

namespace dsp::pitch {
namespace {

constexpr double kSemitone = 1.0594630943592953;
constexpr double kTone = 1.122462048309373;
// Three semitones: 440 Hz becomes 523.25 Hz.
constexpr double kFromAToC = 1.1892071150027212;

// Both lists add up to twelve semitones, so the last note is twice the first. OctaveFactor() needs
// that, or there would be gaps between octaves.
constexpr double kMajorSteps[] = {kTone, kTone, kSemitone, kTone, kTone, kTone, kSemitone};
constexpr double kMinorSteps[] = {kTone, kSemitone, kTone, kTone, kSemitone, kTone, kTone};

Scale Climb(double tonicHz, std::span<const double> steps, double transposeSemitones) {
    Scale scale{.notesHz = {tonicHz}, .size = steps.size() + 1};
    for (std::size_t i = 0; i < steps.size(); ++i) scale.notesHz[i + 1] = scale.notesHz[i] * steps[i];
    const double factor = transposeSemitones == 2 ? kTone : dsp::detail::SemitonesToRatio(transposeSemitones);
    for (double& note : scale.notesHz) note *= factor;
    return scale;
}

/// The power of two that brings the octave of `notes` around `hz`.
std::optional<double> OctaveFactor(std::span<const double> notes, double hz) {
    // For notes from 523 to 1047 Hz, 1500 Hz gives 2, and 220 Hz gives 1/4, as half of 523 is
    // still above it.
    if (hz >= notes.front()) {
        for (int factor = 1; factor <= 128; factor *= 2)
            if (hz <= notes.back() * factor) return factor;
    } else {
        for (int divisor = 2; divisor <= 64; divisor *= 2)
            if (notes.front() / divisor <= hz) return 1.0 / divisor;
    }
    return std::nullopt;
}

}  // namespace

Scale GetFrequencies(double referenceHz, int key, int kind) {
    // Keys run downwards in semitones, from B at 0 to C at 11, and A is 2. With a reference of 440
    // Hz, key 9 in major starts two semitones above C, at 587.33 Hz.
    const double aboveC = key >= 0 && key < 11 ? 11 - key : 0;
    const double aboveA = (key >= 0 && key <= 2 ? 2.0 : 14.0) - key;
    if (kind == 0) return Climb(referenceHz * kFromAToC, kMajorSteps, aboveC);
    if (kind == 1) return Climb(referenceHz, kMinorSteps, aboveA);
    // An unknown kind gives an empty scale, for which GetCorrectRatio() returns 1.
    if (kind != 2) return {};
    std::array<double, 12> semitones{};
    semitones.fill(kSemitone);
    return Climb(referenceHz * kFromAToC, semitones, aboveC);
}

double GetCorrectRatio(float wavelength, int sampleRate, const Scale& scale) {
    if (wavelength == 0 || scale.size == 0) return 1;
    const double hz = static_cast<float>(sampleRate) / wavelength;
    if (hz < 20 || hz > 8000) return 1;

    const auto notes = std::span(scale.notesHz).first(scale.size);
    const auto octave = OctaveFactor(notes, hz);
    if (!octave) return 1;

    // With a neighbour on one side only, the pitch sits on the tonic.
    const auto above = std::ranges::find_if(notes, [&](double note) { return note * *octave > hz; });
    if (above == notes.begin() || above == notes.end()) return 1;
    const double up = above[0] * *octave;
    const double down = above[-1] * *octave;
    // Nearness is measured as a ratio, so the border between two notes is their geometric mean.
    // Between 440 and 493.88 Hz, a pitch of 460 Hz is nearer to 440 and gets 0.957.
    return (hz / down < up / hz ? down : up) / hz;
}

bool IsOffTune(double ratio, int cents) {
    // True for a correction that is needed but no larger than `cents`. With 50 cents the limit is
    // about 1.029, so 1.01 passes while 1.05 and exactly 1 do not.
    return ratio != 1 && std::max(ratio, 1 / ratio) <= std::exp2(cents / 1200.0);
}

double WaveLengthToKey(double wavelength, int sampleRate, double referenceHz) {
    constexpr double kLogSemitone = 0.05776226504666215;
    // Written as a negation so that NaN also ends here.
    if (!(wavelength > 0 && wavelength < 10000)) return -48;
    // Fractional semitones above the reference: a wavelength of 50 at 44000 Hz is 880 Hz, 12 above
    // 440.
    return std::log(sampleRate / wavelength / referenceHz) / kLogSemitone;
}

}  // namespace dsp::pitch
