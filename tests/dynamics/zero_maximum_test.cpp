/*
 * Checks that processors set up for a maximum block of 0 frames still take blocks of 512, give
 * exactly the output of ones set up for 512, and allocate nothing while processing. Each case
 * wraps the construction of one processor in a function of the maximum, which returns a closure
 * with a common signature; Played builds it, drives it block by block and counts allocations. The
 * test then compares two such runs over the same input.
 */
#include <zerizizerid/dynamics/excitation.h>
#include <zerizizerid/dynamics/maximizer.h>
#include <zerizizerid/dynamics/pdr_limiter.h>
#include <zerizizerid/dynamics/simple_pdr_limiter.h>
#include <zerizizerid/dynamics/tube_limiter.h>
#include <zerizizerid/framework/data_tail.h>

#include <support/allocations.h>
#include <support/signals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace dsp::test {
namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 512;

/// Runs one block from `in` to `out`, which have two channels.
using Block = std::function<void(float** in, float** out, int frames)>;

struct Case {
    std::string name;
    // Builds a new processor on each call, so the two runs of a case share no history.
    std::function<Block(int maxFrames)> make;
};

/// What the processor built for `maxFrames` gives for blocks of 512, and how often it allocates on the way.
std::pair<Signal, std::int64_t> Played(const Case& c, int maxFrames, const Signal& input) {
    Signal in = input;
    Signal out(2, input.Frames());
    // Construction happens outside CountAllocations: a processor may allocate while it is set up,
    // but not in a block.
    const Block process = c.make(maxFrames);
    std::vector<float*> from(2), to(2);
    std::int64_t allocations = 0;
    for (std::size_t first = 0; first < input.Frames(); first += kBlock) {
        for (int ch = 0; ch < 2; ++ch) {
            from[ch] = in[ch].data() + first;
            to[ch] = out[ch].data() + first;
        }
        // The last block takes what is left: 22050 frames would make 43 blocks of 512 and one of
        // 34.
        const int frames = static_cast<int>(std::min<std::size_t>(kBlock, input.Frames() - first));
        allocations += CountAllocations([&] { process(from.data(), to.data(), frames); });
    }
    return {out, allocations};
}

Block Maximizer(int maxFrames, MaximizerDSP::Mode mode) {
    auto maximizer = std::make_shared<MaximizerDSP>(maxFrames, static_cast<float>(kRate), 2);
    maximizer->SetMode(mode);
    maximizer->SetThreshold(-12);
    // std::function needs a callable that can be copied, so the closures hold their processors by
    // shared_ptr; the processor lives as long as the closure.
    return [maximizer](float** in, float** out, int frames) {
        // Process works in place on `out`, so the input is copied there first and stays as it was.
        for (int ch = 0; ch < 2; ++ch) std::copy_n(in[ch], frames, out[ch]);
        maximizer->Process(static_cast<unsigned>(frames), out);
    };
}

TEST(DynamicsZeroMaximum, TakesLongBlocksAsForTheUsualMaximumWithoutAllocating) {
    const Case cases[] = {
        {"TubeLimiter",
         [](int maxFrames) -> Block {
             auto tube = std::make_shared<TubeLimiter::TubeLimiter>(maxFrames, static_cast<float>(kRate), 2);
             tube->SetThreshold(-12);
             return [tube](float** in, float** out, int frames) {
                 tube->Process(static_cast<unsigned>(frames), in, out);
             };
         }},
        {"SimplePDRLimiter",
         [](int maxFrames) -> Block {
             auto limiter = std::make_shared<SimplePDRLimiter>();
             limiter->SetMode(2, kRate, maxFrames);
             limiter->SetThreshold(-12);
             auto window = std::make_shared<DataTail>();
             // The look-ahead depends on the rate, so it is asked for after SetMode. The window
             // itself is sized for kBlock: the maximum under test reaches the limiter alone.
             window->SetTailMode(2, kRate, kBlock, limiter->GetLookAhead(), true);
             return [limiter, window](float** in, float** out, int frames) {
                 // The new frames go in behind the look-ahead, the limiter reads the window, and
                 // only then may the frames it has finished with be shifted out.
                 window->Append(in, static_cast<unsigned>(frames), 0);
                 limiter->Process(*window, frames, out);
                 window->Shift(frames);
             };
         }},
        {"PDRLimiter",
         [](int maxFrames) -> Block {
             auto limiter = std::make_shared<PDRLimiter>();
             limiter->SetMode(2, kRate, maxFrames);
             limiter->SetThreshold(-12);
             limiter->SetBehavior(0.5f);
             limiter->EnableAnalogDetection(true);
             return [limiter](float** in, float** out, int frames) { limiter->Process(in, frames, out); };
         }},
        {"MaximizerDSP digital", [](int maxFrames) { return Maximizer(maxFrames, MaximizerDSP::kDigital); }},
        {"MaximizerDSP double envelope",
         [](int maxFrames) { return Maximizer(maxFrames, MaximizerDSP::kDigitalDoubleEnvelope); }},
        {"Excitation",
         [](int maxFrames) -> Block {
             auto detector = std::make_shared<Excitation>();
             detector->StartNewStream(2, kRate, static_cast<unsigned>(maxFrames));
             detector->SetMode(0.05f, 15, 0.02f);
             return [detector](float** in, float** out, int frames) {
                 detector->Process(in, static_cast<unsigned>(frames), out, nullptr, nullptr, nullptr, 0, 0,
                                   0);
             };
         }},
    };
    const Signal input = Programme(2, FramesIn(0.5, kRate), kRate);
    for (const Case& c : cases) {
        // The usual run supplies just the expected signal; its allocations are not judged.
        const auto [usual, ignored] = Played(c, kBlock, input);
        const auto [out, allocations] = Played(c, 0, input);
        EXPECT_EQ(out, usual) << c.name;
        EXPECT_EQ(allocations, 0) << c.name;
    }
}

}  // namespace
}  // namespace dsp::test
