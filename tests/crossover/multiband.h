/*
 * Runs a crossover over whole signals and collects the coefficients it hands out, for tests to
 * compare. Settings feeds the Multiband constructor, and Split then pushes a signal through block
 * by block and returns the bands. HostDesign instead queries a crossover once, on construction,
 * and keeps the results as plain members.
 */
#pragma once

#include <crossover/bands.h>
#include <support/blocks.h>
#include <zerizizerid/crossover/cross_over.h>

namespace dsp::test {

inline constexpr int kBlock = 256;
inline constexpr float kRate = 44100;
inline constexpr auto kIir = crossover::kCrossOverTypeIIR;
inline constexpr auto kFir = crossover::kCrossOverTypeFIR;
inline constexpr auto kCascade = crossover::kCrossOverTypeTwoBandCascade;

struct Settings {
    crossover::CrossOverType type = kIir;
    unsigned numBands = 4;
    std::array<float, 3> cutoffs = {120, 2000, 10000};
    float rate = kRate;
    int channels = 1;
    FIR* fir = nullptr;
};

class Multiband : public crossover::CrossOver {
public:
    // The cutoff pointer reaches into s and covers three entries whatever numBands is.
    explicit Multiband(const Settings& s)
        : CrossOver(kBlock, s.rate, s.channels, s.fir, s.numBands, s.type, s.cutoffs.data()) {}

    /// All four output buffers, in use or not.
    Bands Split(Signal input, const BlockSizes& sizes = kBlock) {
        Bands bands(4, Signal(input.Channels(), input.Frames()));
        sizes.ForEach(input.Frames(), [&](std::size_t first, int frames) {
            Process(frames, input.Pointers(first));
            // The outputs are copied before the next Process call, each block to its own offset,
            // so the bands keep the input's length and order.
            for (int b = 0; b < 4; ++b)
                for (int c = 0; c < input.Channels(); ++c)
                    std::copy_n(GetCrossOverOutputs()[b][c], frames, &bands[b][c][first]);
        });
        return bands;
    }
};

/// What a host designs for itself from a crossover's parameters.
struct HostDesign {
    explicit HostDesign(crossover::CrossOver& designer) : numValidBands(designer.ComputeNumValidBands()) {
        designer.ComputeIIRCoefficients(bands, gains, compensatedGains);
        designer.Compute2BandIIRCoefficients(numValidBands, splits, delays, outputLatencies, inputLatencies);
        for (unsigned b = 0; b < 4; ++b) designer.ComputeFIRTaps(taps[b], b);
    }

    unsigned numValidBands;
    std::vector<std::vector<double>> bands{{}, {}, {}, {}}, splits{{}, {}, {}};
    std::vector<float> gains{0, 0, 0, 0}, compensatedGains{0, 0, 0, 0};
    // An entry that the designer leaves alone still reads 9.
    std::vector<unsigned> delays{9, 9, 9}, outputLatencies{9, 9, 9}, inputLatencies{9, 9, 9};
    std::vector<std::vector<float>> taps{{}, {}, {}, {}};
};

}  // namespace dsp::test
