#pragma once

#include <array>
#include <cstddef>

namespace dsp::pitch {

/// One octave of note frequencies, ascending from the tonic to its octave inclusive.
struct Scale {
    std::array<double, 13> notesHz{};
    std::size_t size = 0;
};

/// `key` runs from 11 (C) down to 0 (B). `kind` is 0 for major, 1 for natural minor and 2 for chromatic; any
/// other gives no notes.
Scale GetFrequencies(double referenceHz, int key, int kind);

/// The ratio that takes a wavelength to the nearest note; 1 if it is unvoiced or outside 20 to 8000 Hz.
double GetCorrectRatio(float wavelength, int sampleRate, const Scale& scale);

/// Whether `ratio` is a correction at all, and one of at most `cents`.
bool IsOffTune(double ratio, int cents);

/// The pitch in semitones above `referenceHz`; -48 unless the wavelength is between 0 and 10000 frames.
double WaveLengthToKey(double wavelength, int sampleRate, double referenceHz);

}  // namespace dsp::pitch
