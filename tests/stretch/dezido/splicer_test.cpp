#include <zerizizerid/stretch/dezido/detail/time_domain/splicer.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace dsp::test {
namespace {

using namespace stretch::dezido;

/// An insert before a transient can be asked to make up any drift at once. The ring keeps only the last lap
/// of it, so it must cost no more than a lap, and leave just what a sample-by-sample copy would. A copy of
/// the whole of 2^50 samples would run for more than a day.
TEST(Splicer, LeavesTheLastLapOfAnInsertLongerThanTheRing) {
    constexpr int kInputRing = 4096;
    constexpr int kSynthesisRing = 1000;
    DataTail input(1, kInputRing);
    for (int i = 0; i < kInputRing; ++i) input.GetChannel(0)[i] = static_cast<float>(i);
    const Splicer splicer(48, 480, 300);

    for (const std::int64_t length : {std::int64_t{1} << 50, std::int64_t{2 * kSynthesisRing} + 7}) {
        DataTail synthesis(1, kSynthesisRing);
        const Splice insert{.source = 500,
                            .destination = 123457,
                            .length = length,
                            .shape = 0,
                            .fade = Splice::Fade::kAtStart};
        splicer.SpliceSegment(input, synthesis, insert);
        for (std::int64_t done = length - kSynthesisRing; done < length; ++done)
            ASSERT_EQ(synthesis.GetChannel(0)[(insert.destination + done) % kSynthesisRing],
                      static_cast<float>((insert.source + done) % kInputRing))
                << "length " << length << ", " << done << " in";
    }
}

}  // namespace
}  // namespace dsp::test
