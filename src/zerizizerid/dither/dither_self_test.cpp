/*
 * Runs a square wave or silence through a given dither and measures what comes out; it also
 * registers a suite whose one case has an empty body. RunDither() takes its setup from the members
 * and leaves its results there: it fills the input, processes it as one block, and gathers both
 * signals in Totals, from which the levels, bits and peak are worked out.
 */
#include <kivunittesting/registry.h>
#include <zerizizerid/dither/detail/dither_tests.h>
#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

namespace dsp {
namespace {

constexpr int kFrames = 65536;
constexpr int kHalfPeriod = 44;
constexpr float kFloorDb = -200;

// Counts the bits down to the lowest one set in a 32-bit word. 0.5 becomes 2^30, with 30 trailing
// zeros, so it takes 2 bits. The 64-bit cast has room for 1.0, which becomes 2^31, and a non-zero
// sample too small for the word still counts as 1.
int SignificantBits(float sample) {
    const auto word = static_cast<std::uint32_t>(SaturatingCast<std::int64_t>(sample * 0x1p31));
    return std::max(32 - std::countr_zero(word), sample != 0 ? 1 : 0);
}

struct Totals {
    void Add(float in, float out) {
        lowest = std::min(lowest, out);
        highest = std::max(highest, out);
        outputEnergy += out * out;
        errorEnergy += (out - in) * (out - in);
        bits = std::max(bits, SignificantBits(out));
    }

    float lowest = std::numeric_limits<float>::max();
    float highest = std::numeric_limits<float>::lowest();
    float outputEnergy = 0;
    float errorEnergy = 0;
    int bits = 0;
};

/// Hosts know this suite and its case by name. The dither itself is checked in tests/dither.
struct Fixture : DitherTests {
    void Body() {}
};

constexpr const char* kSuiteName = "zerizizerid.DitherTests";

kivunittesting::Test* CreateSuite() {
    auto suite = std::make_unique<kivunittesting::TestSuite>(kSuiteName);
    suite->AddCase("DitherTests", &Fixture::Body);
    return suite.release();
}

const kivunittesting::SuiteRegistration kRegistration{kSuiteName, CreateSuite};

}  // namespace

int DitherTests::RunDither(int signal) {
    // Cleared first, so that a run that returns 0 leaves zeros rather than older results.
    outputLevelDb = errorLevelDb = bitsUsed = peak = 0;
    if (!dither) return 0;
    dither->SetDitherToBits(targetBits);
    // An initialised dither keeps its own count, and must not be handed fewer channels than that.
    const int rows = std::max(channels, dither->SetNumChannels(channels));
    if (channels < 0 || channels > dither->GetMaxChannels()) return 0;

    DataTail in(rows, kFrames);
    DataTail out(rows, kFrames);
    const auto amplitude = static_cast<float>(signal == kSquareWave ? DbToGain(levelDb) : 0);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < kFrames; ++i)
            in.GetPointer()[c][i] = i / kHalfPeriod % 2 == 0 ? amplitude : -amplitude;

    dither->Initialize();
    if (dither->Process(in.GetPointer(), out.GetPointer(), kFrames) != kFrames) return 0;
    // Lets the next run set another channel count, which an initialised dither refuses.
    dither->Deinitialize();

    Totals totals;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < kFrames; ++i) totals.Add(in.GetPointer()[c][i], out.GetPointer()[c][i]);
    const auto samples = static_cast<float>(channels * kFrames);
    outputLevelDb = GainToDb(std::sqrt(totals.outputEnergy / samples), kFloorDb);
    errorLevelDb = GainToDb(std::sqrt(totals.errorEnergy / samples), kFloorDb);
    bitsUsed = totals.bits;
    // Half the span times 2^targetBits is the span in target steps: at 16 bits, a span of 2^-14
    // gives 2. Without channels the extremes still hold their starting values, hence the 0.
    peak = channels == 0 ? 0 : std::ldexp((totals.highest - totals.lowest) * 0.5, targetBits);
    return 1;
}

}  // namespace dsp
