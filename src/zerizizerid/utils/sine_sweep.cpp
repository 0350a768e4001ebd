/*
 * Generates the sweep from a running phase, increment and level, each updated once per sample, so
 * the loop needs no exponential or logarithm.
 */
#include <zerizizerid/utils/sine_sweep.h>

#include <zerizizerid/utils/decibels.h>

#include <cmath>

namespace dsp {

void GenerateSineSweep(float* dst, int count, double startLevelDb, double endLevelDb, double startHz,
                       double endHz, double sampleRate) {
    if (count <= 0) return;

    // Fifteen digits only; the full constant would change the last bit of some samples.
    constexpr double kTwoPi = 6.28318530717958;
    const double radiansPerHz = kTwoPi / sampleRate;

    double level = DbToGain(startLevelDb);
    // The count-th root of the whole gain ratio: from 0 to -20 dB in 10 samples it is exp(ln(0.1)
    // / 10), about 0.794.
    const double levelRatio = std::exp(std::log(DbToGain(endLevelDb) / level) / count);
    double increment = startHz * radiansPerHz;
    const double incrementStep = (endHz * radiansPerHz - increment) / count;

    double phase = 0;
    for (int i = 0; i < count; ++i) {
        dst[i] = static_cast<float>(std::sin(phase) * level);
        phase += increment;
        increment += incrementStep;
        level *= levelRatio;
    }
}

}  // namespace dsp
