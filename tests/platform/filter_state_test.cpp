/*
 * Checks the FIR, IIR and multirate filter states and the convolution kernel against plain
 * reference loops. FilterWholeAndSplit drives a state through an input twice, whole and in uneven
 * blocks, and returns an output that ExpectStartOf holds against the reference. Agreement between
 * the two passes shows that history carries over from call to call. Further tests change taps in
 * mid-stream, chain biquads and run states that have no taps.
 */
#include <kivaccelerate/convolution.h>
#include <kivaccelerate/fir_state.h>
#include <kivaccelerate/iir_state.h>
#include <kivaccelerate/mrf_state.h>
#include <platform/kernel_checks.h>
#include <support/allocations.h>
#include <support/twins.h>

namespace kivaccelerate::test {
namespace {

using dsp::test::DirectConvolution;
using Floats = std::vector<float>;

// The reference may be longer, as a full convolution has a tail past the input; only the length of
// got is compared. Should the reference be too short, at() throws instead of reading past its end.
void ExpectStartOf(const Floats& want, const Floats& got, double tolerance) {
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want.at(i), tolerance) << "at " << i;
}

/// Filters `input` from silence twice: in one call in place, then in blocks of many sizes out of place.
/// The two must have the same bits, and neither may allocate.
template <typename State>
Floats FilterWholeAndSplit(State& state, const Floats& input, std::size_t up = 1, std::size_t down = 1) {
    // One iteration takes `down` samples and gives `up`. At 3/2, 3000 samples make 1500 iterations
    // and 4500 outputs.
    const std::size_t iterations = input.size() / down;
    Floats whole = input;
    // In place, the array must hold the larger of input and output. At 2/5 that is 3000 samples,
    // cut to the 1200 outputs once filtering is done.
    whole.resize(iterations * std::max(up, down));
    Fenced<float> split(iterations * up);

    const dsp::test::AllocationCounter allocations;
    state.Process(iterations, whole.data(), whole.data());
    // Without this the second pass would start from the history of the first, not from silence.
    state.Clear();
    // The empty block must leave the history alone. The others move done forward, and min() trims
    // the last one to what remains.
    const std::size_t blocks[] = {1, 0, 7, 1, 250, 16, 3, 1100, 33};
    for (std::size_t done = 0, turn = 0; done < iterations; ++turn) {
        const std::size_t block = std::min(blocks[turn % std::size(blocks)], iterations - done);
        state.Process(block, input.data() + done * down, split.data() + done * up);
        done += block;
    }
    // Read before the resize and the copies below, which may allocate themselves.
    EXPECT_EQ(allocations.Count(), 0);

    whole.resize(iterations * up);
    EXPECT_EQ(split.Values(), whole);
    return whole;
}

TEST(FIRState, ConvolvesWhateverTheBlocks) {
    const Floats input = RandomValues<float>(2500, 1);
    for (const int tapCount : {1, 2, 17, 63, 64, 71, 1024, 1301}) {
        SCOPED_TRACE(tapCount);
        // Dividing by the root of the tap count keeps the output at a similar level for 1 tap and
        // for 1301, so one tolerance serves all.
        const Floats taps = RandomValues<float>(tapCount, 2, 1 / std::sqrt(tapCount));
        const Floats want = DirectConvolution(input, taps);
        ForEachInstructionSet([&] {
            FIRState_Float state(taps);
            ExpectStartOf(want, FilterWholeAndSplit(state, input), 1e-6);
        });
    }
}

TEST(IIRState, BiquadsInSeriesEqualOneCascadeAndKeepTheirOwnHistories) {
    const Floats input = RandomValues<float>(700, 1);
    std::vector<IIRState_Double> biquads;
    std::vector<double> allTaps;
    for (std::size_t i = 0; i < IIRState_Double::kMaxSeries; ++i) {
        std::vector<double> taps = RandomValues<double>(6, static_cast<unsigned>(i + 2), 0.4);
        // Taps are b0, b1, b2, a0, a1, a2, so this sets a0 to 1. The two feedback taps of at most
        // 0.4 sum to less than that, which keeps the section stable.
        taps[3] = 1;
        biquads.emplace_back(2, taps);
        allTaps.insert(allTaps.end(), taps.begin(), taps.end());
    }
    std::vector<IIRState_Double*> series;
    // Addresses are taken only after the vector has stopped growing, since emplace_back may move
    // its elements.
    for (IIRState_Double& biquad : biquads) series.push_back(&biquad);

    IIRState_Double cascade(2, allTaps);
    Floats want(input.size()), got(input.size());
    cascade.Process(input.size(), input.data(), want.data());
    IIRState_Double::ProcessInSeries(series, input.size(), input.data(), got.data());
    EXPECT_EQ(got, want);

    // One more sample, passed by hand through each biquad, matches the cascade only if every
    // biquad kept the history of its own section.
    double next = 1;
    for (IIRState_Double& biquad : biquads) next = biquad.Process(next);
    EXPECT_EQ(next, cascade.Process(1.0));
}

TEST(MRFState, EqualsZeroStuffingFilteringAndDropping) {
    // With 5/1 and 3 taps, two of every five outputs meet no tap at all and must be zero.
    const struct {
        std::size_t up, down, tapCount;
    } cases[] = {{1, 1, 9},   {4, 1, 71}, {9, 1, 144}, {5, 1, 3},
                 {2, 1, 200}, {1, 3, 64}, {3, 2, 31},  {2, 5, 40}};
    const Floats input = RandomValues<float>(3000, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.up << '/' << c.down);
        const Floats taps = RandomValues<float>(c.tapCount, 2, 0.1);
        Floats stuffed(input.size() * c.up), want;
        // At 3/2, samples 0, 1 and 2 go to places 0, 3 and 6, and the loop below keeps the
        // filtered values at 0, 2, 4 and so on.
        for (std::size_t i = 0; i < input.size(); ++i) stuffed[i * c.up] = input[i];
        const Floats filtered = DirectConvolution(stuffed, taps);
        for (std::size_t i = 0; i < stuffed.size(); i += c.down) want.push_back(filtered[i]);
        ForEachInstructionSet([&] {
            MRFState_Float state(c.up, c.down, taps);
            ExpectStartOf(want, FilterWholeAndSplit(state, input, c.up, c.down), 1e-6);
        });
    }
}

TEST(IIRState, FollowsTheDifferenceEquationOfEachSection) {
    // With no sections there are no taps, and the reference stays equal to the input: the state
    // must pass it through.
    const struct {
        std::size_t order, sections;
    } cases[] = {{1, 1}, {2, 0}, {2, 1}, {2, 3}, {2, 4}, {2, 10}, {4, 2}, {7, 1}};
    const Floats input = RandomValues<float>(1500, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sections << " of order " << c.order);
        std::vector<double> taps;
        Floats want = input;
        for (std::size_t section = 0; section < c.sections; ++section) {
            // Feedback that sums to less than a0 keeps the section stable.
            const double peak = 1.5 / static_cast<double>(c.order);
            // For order 2 the peak is 0.75, so the feedback sums to at most 1.5 against an a0 of
            // 2. With at most ten sections the seeds of b and a never overlap.
            auto b = RandomValues<double>(c.order + 1, 10 + section, peak);
            auto a = RandomValues<double>(c.order + 1, 30 + section, peak);
            // An a0 other than 1 shows that the state divides by it.
            a[0] = b[0] = 2;
            want = dsp::test::DirectIir(want, b, a);
            taps.insert(taps.end(), b.begin(), b.end());
            taps.insert(taps.end(), a.begin(), a.end());
        }
        IIRState_Double state(c.order, taps);
        const Floats got = FilterWholeAndSplit(state, input);
        ExpectStartOf(want, got, 1e-5);
        state.Clear();
        // Single samples are processed in double, yet must round to the very floats that the block
        // call gave.
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ(static_cast<float>(state.Process(input[i])), got[i]);
    }
}

TEST(FilterStates, KeepTheirHistoryUnderNewTaps) {
    FIRState_Float fir(Floats{1, 0});
    EXPECT_EQ(fir.Process(3), 3);
    // The new input is 0, so the 6 is 2 times the remembered 3.
    fir.SetTaps(Floats{0, 2});
    EXPECT_EQ(fir.Process(0), 6);

    MRFState_Float multirate(2, 1, Floats{1, 0, 0, 0});
    Floats pair{3, 0};
    multirate.Process(1, pair.data(), pair.data());
    // The new sample meets only the taps 0 and 0; the earlier 3 meets 1 and 2, which gives 3 and
    // 6.
    multirate.SetTaps(Floats{0, 0, 1, 2});
    multirate.Process(1, pair.data(), pair.data());
    EXPECT_EQ(pair, (Floats{3, 6}));

    // After the 4, the history holds 0.5 * 4 = 2, already weighted by the old taps. The next
    // output is 3 * 1 + 2 = 5.
    IIRState_Double iir(1, std::vector{1.0, 0.0, 1.0, -0.5});
    EXPECT_EQ(iir.Process(4), 4);
    iir.SetTaps(std::vector{3.0, 0.0, 0.0, 0.0});  // An a0 of 0 counts as 1.
    EXPECT_EQ(iir.Process(1), 5);
}

TEST(FilterStates, AreSilentWithoutTaps) {
    EXPECT_EQ(FIRState_Float().Process(1), 0);
    float sample = 1;
    MRFState_Float().Process(1, &sample, &sample);
    EXPECT_EQ(sample, 0);
}

TEST(Convolve, GivesTheFullConvolutionWhicheverArrayIsLonger) {
    ForEachLength([](std::size_t count) {
        const auto a = RandomValues<double>(count, 1), b = RandomValues<double>(70, 2);
        // An empty input gives an empty result, not the 69 values that the formula would yield.
        // The counts lie on both sides of 70, so each array is the longer one in turn.
        std::vector<double> want(count ? count + b.size() - 1 : 0);
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t k = 0; k < b.size(); ++k) want[i + k] += a[i] * b[k];
        // The work buffer has exactly the reported size, so its fence reveals a kernel that writes
        // just past it.
        Fenced<double> got(want.size()), work(utility::ConvolutionWorkBufferSize(count, b.size()));
        utility::Convolve(count, a.data(), b.size(), b.data(), got.data(), work.data());
        for (std::size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-13);
    });
}

}  // namespace
}  // namespace kivaccelerate::test
