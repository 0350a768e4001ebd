/*
 * Checks the complex, real and forward-only transform classes against a directly computed DFT of
 * 64 points, and checks how a plan is gained, lost and handed over. Each round trip goes forward
 * first and then feeds that spectrum back through the in-place overload, so the second result
 * depends on the first. The return value carries the outcome: 0 for success, 1 without a plan,
 * negative for a null array.
 */
#include <zerizizerid/fft/ipp_fft.h>

#include <support/dft_check.h>

#include <gtest/gtest.h>

#include <utility>

namespace dsp::test {
namespace {

constexpr int kSize = 64;
constexpr int kBins = kSize / 2 + 1;

template <class Transform, class T>
void CheckComplexClass() {
    Transform fft(kSize);
    const ComplexValues signal = ComplexNoise(kSize);
    // None of these values is 1, so each one must select the inverse, whose result is 64 times the
    // signal.
    for (const int inverse : {-1, 0, 2}) {
        SplitArrays<T> in(signal), out(kSize);
        EXPECT_EQ(fft.FFT(in.re.data(), in.im.data(), out.re.data(), out.im.data(), 1), 0);
        EXPECT_LT(DftError(DirectDft(signal), out.Values()), kDftTolerance<T>);
        EXPECT_EQ(fft.FFT(out.re.data(), out.im.data(), inverse), 0);
        EXPECT_LT(DftError(signal, out.Values(), kSize), kDftTolerance<T>) << "dir " << inverse;
    }
}

TEST(IppFFT, ComplexClassesGoForwardOnlyForOneAndNeverScale) {
    CheckComplexClass<IppFFT, double>();
    CheckComplexClass<IppFFT32, float>();
}

TEST(IppFFT, RealClassNeverScales) {
    IppFFT32R fft(kSize);
    const ComplexValues signal = RealNoise(kSize);
    // The 33 bins are stored as real and imaginary pairs, so the output needs 66 floats, two more
    // than the signal.
    Samples in = SplitArrays<float>(signal).re, out(kSize + 2);

    EXPECT_EQ(fft.FFT(in.data(), out.data(), 1), 0);
    EXPECT_LT(DftError(LowerHalf(DirectDft(signal)), FromPairs(out.data(), kBins)), kDftTolerance<float>);
    EXPECT_EQ(fft.FFT(out.data(), 0), 0);
    EXPECT_LT(DftError(signal, FromReals(out.data(), kSize), kSize), kDftTolerance<float>);
}

template <class Transform, class T>
void CheckForwardOnlyClass() {
    const ComplexValues signal = RealNoise(kSize);
    std::vector<T> in = SplitArrays<T>(signal).re, out(kSize + 2);
    EXPECT_EQ(Transform(kSize).FFT(in.data(), out.data()), 0);
    // The arguments are swapped compared with the other checks, because here the DFT is the larger
    // side, by a factor of 64.
    EXPECT_LT(DftError(FromPairs(out.data(), kBins), LowerHalf(DirectDft(signal)), kSize), kDftTolerance<T>);
}

TEST(IppFFT, ForwardOnlyClassesDivideByTheLength) {
    CheckForwardOnlyClass<IppFFT64fReal, double>();
    CheckForwardOnlyClass<IppFFT32fReal, float>();
}

TEST(IppFFT, FailsWithoutAPlanOrAnArrayAndTouchesNothing) {
    const Samples before = Noise(kSize + 2);
    Samples buffer = before;
    IppFFT32R fft;
    EXPECT_EQ(fft.FFT(buffer.data(), 1), 1);

    for (const int badSize : {0, -8, 48, std::numeric_limits<int>::min()}) {
        // A good plan is made first, so a refused size must also drop the plan that was there.
        fft.Init(kSize);
        fft.Init(badSize);
        EXPECT_EQ(fft.GetSize(), 0);
        EXPECT_EQ(fft.FFT(buffer.data(), 1), 1);
    }

    fft.Init(kSize);
    EXPECT_LT(fft.FFT(nullptr, buffer.data(), 1), 0);
    EXPECT_LT(IppFFT32fReal(kSize).FFT(buffer.data(), nullptr), 0);
    fft.DeInit();
    EXPECT_EQ(fft.FFT(buffer.data(), 1), 1);
    EXPECT_EQ(buffer, before);
}

TEST(IppFFT, CopyingMovesThePlan) {
    IppFFT first(8);
    IppFFT second(first);
    EXPECT_EQ(first.GetSize(), 0);
    EXPECT_EQ(second.GetSize(), 8);

    first.Init(16);
    second = first;
    // The alias makes the next line a self-assignment, which must not empty the object: the size
    // stays 16.
    IppFFT& same = second;
    second = same;
    EXPECT_EQ(first.GetSize(), 0);
    EXPECT_EQ(second.GetSize(), 16);

    first = IppFFT(32);
    EXPECT_EQ(IppFFT(std::move(first)).GetSize(), 32);
}

}  // namespace
}  // namespace dsp::test
