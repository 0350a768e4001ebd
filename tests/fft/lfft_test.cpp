/*
 * Checks the split-array transforms in both precisions, the transform of two real signals at once,
 * and the functions that split and join the spectra of a channel pair. The working data is created
 * first for a requested length and then passed to every transform call, so one plan serves both
 * directions. Results are compared with a direct DFT, and an inverse result is larger than the
 * signal by the planned length. Calls whose working data does not fit must leave every array as it
 * was.
 */
#include <zerizizerid/fft/joint_spectrum.h>
#include <zerizizerid/fft/lfft.h>

#include <support/dft_check.h>

#include <gtest/gtest.h>

namespace dsp::test {
namespace {

using WorkingData = std::unique_ptr<FFTWORKINGDATA>;

constexpr int kSize = 32;

TEST(LFFT, PlansTheNextPowerOfTwoAndInvertsOnlyForMinusOne) {
    const struct {
        int asked;
        std::size_t planned;
        int forward;
    } cases[] = {{-5, 2, 1}, {1, 2, 0}, {100, 128, 5}, {128, 128, -2}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // The signal has the planned length, not the requested one, because the transform runs
        // over the plan: a request for 100 reads and writes 128 values.
        const ComplexValues signal = ComplexNoise(c.planned), spectrum = DirectDft(signal);

        const WorkingData floatData(CreateFFTWorkingData_F(c.asked));
        SplitArrays<float> floats(signal);
        LFFTF(floats.re.data(), floats.im.data(), c.asked, c.forward, *floatData);
        EXPECT_LT(DftError(spectrum, floats.Values()), kDftTolerance<float>);
        LFFTF(floats.re.data(), floats.im.data(), c.asked, -1, *floatData);
        EXPECT_LT(DftError(signal, floats.Values(), c.planned), kDftTolerance<float>);

        const WorkingData doubleData(CreateFFTWorkingData_D(c.asked));
        SplitArrays<double> in(signal), out(c.planned);
        LFFTSD(in.re.data(), in.im.data(), out.re.data(), out.im.data(), c.asked, c.forward, *doubleData);
        EXPECT_LT(DftError(spectrum, out.Values()), kDftTolerance<double>);
        LFFTD(out.re.data(), out.im.data(), c.asked, -1, *doubleData);
        EXPECT_LT(DftError(signal, out.Values(), c.planned), kDftTolerance<double>);
    }
}

// Passes the length of the signal arrays as the transform length, so the caller's arrays decide
// what is asked of the plan.
void RunPair(SplitArrays<float>& signals, SplitArrays<float>& first, SplitArrays<float>& second, int dir,
             FFTWORKINGDATA& data) {
    LFFT2CF(signals.re.data(), signals.im.data(), first.re.data(), first.im.data(), second.re.data(),
            second.im.data(), static_cast<int>(signals.re.size()), dir, data);
}

TEST(LFFT, TransformsTwoRealSignalsAtOnce) {
    const WorkingData data(CreateFFTWorkingData_F(kSize));
    const ComplexValues pair = ComplexNoise(kSize);
    SplitArrays<float> signals(pair), first(kSize), second(kSize);

    RunPair(signals, first, second, 2, *data);
    // The forward direction only reads the signals, so they must compare exactly equal.
    EXPECT_EQ(signals.Values(), pair);
    EXPECT_LT(DftError(DirectDft(signals.re), first.Values()), kDftTolerance<float>);
    EXPECT_LT(DftError(DirectDft(signals.im), second.Values()), kDftTolerance<float>);

    // Here 0 means inverse, whereas LFFTF and LFFTSD take 0 as forward and go back only for -1.
    for (const int inverse : {0, -1}) {
        SplitArrays<float> restored(kSize);
        RunPair(restored, first, second, inverse, *data);
        EXPECT_LT(DftError(pair, restored.Values(), kSize), kDftTolerance<float>);
    }
}

TEST(LFFT, TouchesNothingWithUnfitWorkingData) {
    const WorkingData floatData(CreateFFTWorkingData_F(100)), doubleData(CreateFFTWorkingData_D(100));
    // The next power of two above this length is 2^31, which an int cannot hold, so no usable plan
    // can come of it.
    const WorkingData tooLong(CreateFFTWorkingData_F((1 << 30) + 1));
    FFTWORKINGDATA_F unplanned;
    const ComplexValues noise = ComplexNoise(100);
    SplitArrays<float> floats(noise), first(noise), second(noise);
    SplitArrays<double> doubles(noise);

    // This is the wrong precision for a double transform; the loop below makes the opposite
    // mistake with doubleData.
    LFFTD(doubles.re.data(), doubles.im.data(), 100, 1, *floatData);
    for (FFTWORKINGDATA* data : {doubleData.get(), tooLong.get(), static_cast<FFTWORKINGDATA*>(&unplanned)}) {
        LFFTF(floats.re.data(), floats.im.data(), 100, 1, *data);
        RunPair(floats, first, second, 1, *data);
    }

    // The plan is for 128 points, which would overrun these arrays.
    RunPair(floats, first, second, 1, *floatData);
    RunPair(floats, first, second, -1, *floatData);

    for (const ComplexValues& values : {floats.Values(), first.Values(), second.Values(), doubles.Values()})
        EXPECT_EQ(values, noise);
}

template <class T>
void CheckSplitSpectrum() {
    const SplitArrays<double> signals(ComplexNoise(kSize));
    SplitArrays<T> joint(DirectDft(signals.Values())), left(kSize), right(kSize);
    // Index 0 is null because the channels sit at 1 and 2, starting from the channel number 1
    // passed in the call; touching entry 0 would crash.
    T* re[] = {nullptr, left.re.data(), right.re.data()};
    T* im[] = {nullptr, left.im.data(), right.im.data()};

    SplitComplexSpectrumToLR(joint.re.data(), joint.im.data(), 1, re, im, kSize);
    EXPECT_LT(DftError(DirectDft(signals.re), left.Values()), kDftTolerance<T>);
    EXPECT_LT(DftError(DirectDft(signals.im), right.Values()), kDftTolerance<T>);
}

TEST(JointSpectrum, SplitsIntoTheSpectraOfBothChannels) {
    CheckSplitSpectrum<float>();
    CheckSplitSpectrum<double>();
}

TEST(JointSpectrum, CombinesFromTheLowerHalvesAlone) {
    const SplitArrays<double> signals(ComplexNoise(kSize));
    SplitArrays<float> left(LowerHalf(DirectDft(signals.re))), right(LowerHalf(DirectDft(signals.im)));
    // A real signal has no imaginary part in its first and last bins, so the 99s must be ignored
    // instead of leaking into the joint spectrum.
    left.im.front() = left.im.back() = right.im.front() = right.im.back() = 99;
    float* re[] = {nullptr, left.re.data(), right.re.data()};
    float* im[] = {nullptr, left.im.data(), right.im.data()};

    SplitArrays<float> joint(kSize);
    CombineLRSpectrumToComplex(1, re, im, joint.re.data(), joint.im.data(), kSize);
    EXPECT_LT(DftError(DirectDft(signals.Values()), joint.Values()), kDftTolerance<float>);
}

}  // namespace
}  // namespace dsp::test
