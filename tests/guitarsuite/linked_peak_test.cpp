#include <platform/kernel_checks.h>
#include <zerizizerid/guitarsuite/detail/kernels/linked_peak.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dsp::test {
namespace {

using namespace kivaccelerate::test;

TEST(LinkedPeak, HasTheBitsOfTheScalarStepAndFindsEachBadSample) {
    ForEachLength([](std::size_t count) {
        const std::vector<float> samples = RandomValues<float>(count, 1, 0x1p20);
        std::vector<float> peaks = RandomValues<float>(count, 2, 0x1p19);
        for (std::size_t i = 0; i < count; i += 3) peaks[i] = i % 2 ? -0.0f : 0.0f;
        constexpr float kGain = 0.37f;

        std::vector<float> want = peaks;
        for (std::size_t i = 0; i < count; ++i) want[i] = std::max(want[i], kGain * std::abs(samples[i]));
        Fenced<float> got(peaks);
        EXPECT_TRUE(guitarsuite::detail::RaisePeaks(count, samples.data(), kGain, got.data()));
        for (std::size_t i = 0; i < count; ++i) ASSERT_TRUE(Same(got.Values()[i], want[i])) << i;

        const float bad[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                             std::nextafter(0x1p20f, 0x1p21f), -1e30f};
        for (std::size_t at : {std::size_t{0}, count / 2, count - 1}) {
            if (count == 0) break;
            for (const float sample : bad) {
                std::vector<float> damaged = samples;
                damaged[at] = sample;
                std::vector<float> scratch = peaks;
                EXPECT_FALSE(guitarsuite::detail::RaisePeaks(count, damaged.data(), kGain, scratch.data()))
                    << at << ": " << sample;
            }
        }
    });
}

}  // namespace
}  // namespace dsp::test
