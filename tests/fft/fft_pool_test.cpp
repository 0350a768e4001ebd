#include <zerizizerid/fft/fft_pool.h>
#include <zerizizerid/fft/internal/float_fft.h>

#include <support/allocations.h>
#include <support/dft_check.h>

#include <gtest/gtest.h>

#include <utility>

namespace dsp::test {
namespace {

template <class Forward, class Inverse>
void CheckRoundTrip(std::size_t size, Forward forward, Inverse inverse) {
    const Samples signal = Noise(size);
    Samples spectrum(size + 2), restored(size);
    forward(signal.data(), spectrum.data());
    inverse(spectrum.data(), restored.data());
    EXPECT_LT(DftError(LowerHalf(DirectDft(signal)), FromPairs(spectrum.data(), size / 2 + 1)),
              kDftTolerance<float>);
    EXPECT_LT(DftError(FromReals(signal.data(), size), FromReals(restored.data(), size)),
              kDftTolerance<float>);
}

void CheckRoundTrip(std::size_t size, FloatFFT& fft) {
    CheckRoundTrip(
        size, [&](const float* in, float* out) { fft.Forward(in, out); },
        [&](const float* in, float* out) { fft.Inverse(in, out); });
}

TEST(FloatFFT, PlansTheNextPowerOfTwoOnlyWhenTheSizeChanges) {
    FloatFFT fft;
    for (const auto& [asked, planned] : {std::pair{1, 2}, {100, 128}, {64, 64}}) {
        fft.SetSize(asked);
        CheckRoundTrip(planned, fft);
    }
    EXPECT_EQ(CountAllocations([&] { fft.SetSize(64); }), 0);
}

TEST(FloatFFT, CopiesKeepTheirOwnSize) {
    FloatFFT source, assigned;
    source.SetSize(32);
    assigned.SetSize(8);
    FloatFFT copy = source;
    assigned = source;
    source.SetSize(256);

    CheckRoundTrip(32, copy);
    CheckRoundTrip(32, assigned);
}

TEST(FFTPool, ServesEveryOrderFromOneBufferEvenAfterAMove) {
    using namespace kivaccelerate::transform;
    FFTPool filled("test");
    for (const unsigned order : {5, 9, 3}) filled.AddOrder(order);
    FFTPool pool = std::move(filled);

    unsigned char* const work = pool.GetFFTBuffer();
    for (const unsigned order : {3, 5, 9}) {
        const kivaccelerate::FFTState_Float* state = nullptr;
        EXPECT_EQ(CountAllocations([&] { state = pool.GetFFT(order); }), 0);
        CheckRoundTrip(
            std::size_t{1} << order, [&](const float* in, float* out) { FFTFwd(in, out, *state, work); },
            [&](const float* in, float* out) { FFTInv(in, out, *state, work); });
    }
}

TEST(FFTPool, MakesStatesOnDemandButNotForImpossibleOrders) {
    FFTPool pool("test");
    pool.AddOrder(32);
    EXPECT_EQ(pool.GetFFT(32), nullptr);
    EXPECT_EQ(pool.GetFFTBuffer(), nullptr);

    EXPECT_EQ(pool.GetFFT(4)->Size(), 16u);
    EXPECT_NE(pool.GetFFTBuffer(), nullptr);
}

}  // namespace
}  // namespace dsp::test
