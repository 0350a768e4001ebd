#pragma once

/// @file
/// Measures of level, likeness and timing, all in double. A NaN among the samples makes a level or a
/// difference NaN, so that no comparison passes by accident. Use Slice() to leave out a settling time.

#include <support/samples.h>

#include <string>

namespace dsp::test {

/// Amplitude to decibels (0 gives minus infinity) and back.
double ToDb(double amplitude);
double FromDb(double db);

double Peak(SampleSpan samples);
double Peak(const Signal& signal);

/// The first frame with the largest magnitude.
std::size_t PeakPosition(SampleSpan samples);

double Mean(SampleSpan samples);
double Energy(SampleSpan samples);
double Rms(SampleSpan samples);

/// The RMS level of `output` over that of `input`.
double GainDb(SampleSpan input, SampleSpan output);

bool AllFinite(SampleSpan samples);
bool AllFinite(const Signal& signal);

/// The largest difference of any sample; infinite if the sizes differ.
double MaxDifference(SampleSpan a, SampleSpan b);
double MaxDifference(const Signal& a, const Signal& b);

/// Empty if `actual` and `expected` are equal bit for bit; otherwise where they first differ.
std::string FirstDifference(const Signal& actual, const Signal& expected);

/// The RMS of `actual - ideal` over that of `ideal`; infinite if the sizes differ.
double RelativeError(SampleSpan ideal, SampleSpan actual);

/// The level of `ideal` over that of `actual - ideal`.
double SnrDb(SampleSpan ideal, SampleSpan actual);

/// From -1 (opposite) through 0 (unrelated) to 1 (the same but for gain). Means are not removed.
double Correlation(SampleSpan a, SampleSpan b);

/// How many frames `output` lags `input` (negative if it leads): where their cross-correlation is
/// largest in magnitude. Give it an impulse or noise; a tone fits at every period.
int MeasureDelay(SampleSpan input, SampleSpan output);

/// The fundamental in hertz of a steady sound of at least two periods of `lowestHz`; 0 if it has
/// none. Good to about a cent; for a pure tone, DominantFrequency() is finer.
double MeasurePitch(SampleSpan samples, double sampleRate, double lowestHz = 50, double highestHz = 2000);

/// How far `hz` lies above `referenceHz`, in hundredths of a semitone.
double Cents(double hz, double referenceHz);

}  // namespace dsp::test
