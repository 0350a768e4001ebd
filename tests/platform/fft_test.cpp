/*
 * Checks the Fourier transforms of real, split and interleaved data, in float and double, against
 * reference spectra. CheckReal, CheckSplit and CheckInterleaved each take one order, fetch its
 * reference from TruthFor, compare the transform out of place with the one in place, and then go
 * back to the signal. CheckEachOrder runs a float and a double check over the small orders on each
 * instruction set. The other tests hold transforms of columns to the results of single ones, and
 * cover long signals, the order limit, allocations and use from two threads.
 */
#include <kivaccelerate/fft.h>

#include <kivaccelerate/utility.h>
#include <platform/instruction_sets.h>
#include <platform/kernel_checks.h>
#include <support/allocations.h>
#include <support/dft_check.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>
#include <thread>

namespace kivaccelerate::transform {
namespace {

using namespace dsp::test;
using kivaccelerate::test::ForEachInstructionSet;

/// Up to here every vector width has been seen with both leaf lengths and with nested column passes.
constexpr unsigned kLastCheckedOrder = 11;

struct Truth {
    explicit Truth(std::size_t size)
        : signal(ComplexNoise(size)),
          spectrum(DirectDft(signal)),
          realSignal(RealNoise(size)),
          realSpectrum(LowerHalf(DirectDft(realSignal))) {}

    // Members are initialised in this order, whatever the constructor's list says, and each
    // spectrum is computed from the signal declared before it. Moving a spectrum ahead of its
    // signal would read an unconstructed value.
    ComplexValues signal, spectrum, realSignal, realSpectrum;
};

// The reference is computed when a size is first asked for and then shared by both precisions, the
// three kinds of check and all instruction sets. try_emplace builds a Truth only for a new key,
// and a map keeps its elements in place, so references returned earlier stay valid as sizes are
// added.
const Truth& TruthFor(std::size_t size) {
    static std::map<std::size_t, Truth> truths;
    return truths.try_emplace(size, size).first->second;
}

/// An array that starts off any vector boundary and ends with its allocation, where a sanitizer looks.
template <class T>
class Unaligned {
public:
    // The spare element in front makes the offset: 8 floats take 9, and Get() points 4 bytes into
    // the block.
    explicit Unaligned(std::size_t size) : values_(size + 1) {}
    explicit Unaligned(const std::vector<T>& values) : Unaligned(values.size()) {
        std::ranges::copy(values, Get());
    }

    T* Get() { return values_.data() + 1; }
    std::vector<T> Values() const { return {values_.begin() + 1, values_.end()}; }

private:
    std::vector<T> values_;
};

// Goes forward out of place and in place, then back by both ways and with both scalings. The order
// matters: buffer keeps the untouched spectrum for the last inverse, while spectrum is
// deliberately spoilt before the first.
template <class T>
void CheckReal(unsigned order) {
    const RealFFTState<T> state(order);
    // A real signal of 8 samples has 8 / 2 + 1 = 5 bins, stored as 10 scalars. The buffer for work
    // in place therefore needs more room than the samples take. With a size of 1 there is a single
    // bin, and both checks of imaginary parts below look at the same scalar.
    const std::size_t size = state.Size(), bins = size / 2 + 1;
    const Truth& truth = TruthFor(size);
    const std::vector<T> samples = SplitArrays<T>(truth.realSignal).re;
    // Even the work memory starts one byte off, so the transform may not rely on the caller to
    // align it.
    Unaligned<unsigned char> work(state.WorkBytes());
    Unaligned<T> signal(samples), spectrum(2 * bins), buffer(2 * bins);

    FFTFwd(signal.Get(), spectrum.Get(), state, work.Get());
    EXPECT_LT(DftError(truth.realSpectrum, FromPairs(spectrum.Get(), bins)), kDftTolerance<T>);
    // The first and last bins of a real signal have no imaginary part. It must be written as
    // exactly zero, not as a rounding residue or left unset.
    EXPECT_EQ(spectrum.Get()[1], 0);
    EXPECT_EQ(spectrum.Get()[2 * bins - 1], 0);
    EXPECT_EQ(signal.Values(), samples);

    std::ranges::copy(samples, buffer.Get());
    FFTFwd(buffer.Get(), buffer.Get(), state, work.Get());
    EXPECT_EQ(buffer.Values(), spectrum.Values());

    Unaligned<T> restored(size);
    // The inverse must ignore these two imaginary parts. If it read either one, NaN would spread
    // into the restored samples and fail the comparison.
    spectrum.Get()[1] = spectrum.Get()[2 * bins - 1] = std::numeric_limits<T>::quiet_NaN();
    FFTInv(spectrum.Get(), restored.Get(), state, work.Get());
    EXPECT_LT(DftError(truth.realSignal, FromReals(restored.Get(), size)), kDftTolerance<T>);

    // Without scaling the result is larger by a factor of the size, so the size is handed to
    // DftError as well.
    FFTInv(buffer.Get(), buffer.Get(), state, work.Get(), FFTScaling::kNone);
    EXPECT_LT(DftError(truth.realSignal, FromReals(buffer.Get(), size), size), kDftTolerance<T>);
}

/// Complex values as two unaligned arrays, of real parts and of imaginary parts.
template <class T>
struct UnalignedSplit {
    explicit UnalignedSplit(std::size_t size) : re(size), im(size) {}
    explicit UnalignedSplit(const SplitArrays<T>& values) : re(values.re), im(values.im) {}

    // Joins the two arrays into complex values for comparison; the arrays of size 0 are only
    // placeholders that the assignments replace.
    ComplexValues Values() const {
        SplitArrays<T> values(0);
        values.re = re.Values();
        values.im = im.Values();
        return values.Values();
    }

    Unaligned<T> re, im;
};

template <class T>
void CheckSplit(unsigned order) {
    ComplexFFT<T> fft(order);
    const Truth& truth = TruthFor(fft.Size());
    UnalignedSplit<T> in(SplitArrays<T>(truth.signal)), out(fft.Size());

    fft.Forward(in.re.Get(), in.im.Get(), out.re.Get(), out.im.Get());
    EXPECT_LT(DftError(truth.spectrum, out.Values()), kDftTolerance<T>);
    EXPECT_EQ(in.Values(), truth.signal);
    // From here on, in holds the spectrum, which feeds both inverses below. The inverse out of
    // place has to come first, since the unscaled one overwrites that input.
    fft.Forward(in.re.Get(), in.im.Get(), in.re.Get(), in.im.Get());
    EXPECT_EQ(in.Values(), out.Values());

    fft.Inverse(in.re.Get(), in.im.Get(), out.re.Get(), out.im.Get());
    EXPECT_LT(DftError(truth.signal, out.Values()), kDftTolerance<T>);
    fft.InverseUnscaled(in.re.Get(), in.im.Get(), in.re.Get(), in.im.Get());
    EXPECT_LT(DftError(truth.signal, in.Values(), fft.Size()), kDftTolerance<T>);
}

/// Interleaved values that start one scalar, not one complex value, off a vector boundary.
template <class T>
std::complex<T>* AsComplex(Unaligned<T>& pairs) {
    // std::complex<T> has the layout of two consecutive T, so the pairs can be viewed as complex
    // values without a copy.
    return reinterpret_cast<std::complex<T>*>(pairs.Get());
}

// Follows the same sequence as CheckSplit, with both parts in one array. The forward transform in
// place leaves the spectrum in `in` for the two inverses.
template <class T>
void CheckInterleaved(unsigned order) {
    ComplexFFT<T> fft(order);
    const std::size_t size = fft.Size();
    const Truth& truth = TruthFor(size);
    Unaligned<T> in(2 * size), out(2 * size);
    std::ranges::copy(truth.signal, AsComplex(in));

    fft.Forward(AsComplex(in), AsComplex(out));
    EXPECT_LT(DftError(truth.spectrum, FromPairs(out.Get(), size)), kDftTolerance<T>);
    EXPECT_EQ(FromPairs(in.Get(), size), truth.signal);
    fft.Forward(AsComplex(in), AsComplex(in));
    EXPECT_EQ(in.Values(), out.Values());

    fft.Inverse(AsComplex(in), AsComplex(out));
    EXPECT_LT(DftError(truth.signal, FromPairs(out.Get(), size)), kDftTolerance<T>);
    fft.InverseUnscaled(AsComplex(in), AsComplex(in));
    EXPECT_LT(DftError(truth.signal, FromPairs(in.Get(), size), size), kDftTolerance<T>);
}

void CheckEachOrder(void (*checkFloat)(unsigned), void (*checkDouble)(unsigned)) {
    ForEachInstructionSet([&] {
        // The sweep starts at order 0, so the smallest transform is checked along with those that
        // fill whole vectors.
        for (unsigned order = 0; order <= kLastCheckedOrder; ++order) {
            SCOPED_TRACE(testing::Message() << "order " << order);
            checkFloat(order);
            checkDouble(order);
        }
    });
}

TEST(FFT, RealTransformsMatchTheDft) {
    CheckEachOrder(CheckReal<float>, CheckReal<double>);
}

TEST(FFT, SplitTransformsMatchTheDft) {
    CheckEachOrder(CheckSplit<float>, CheckSplit<double>);
}

TEST(FFT, InterleavedTransformsMatchTheDft) {
    CheckEachOrder(CheckInterleaved<float>, CheckInterleaved<double>);
}

// Takes a ready reference instead of calling TruthFor, whose direct DFT costs time that grows with
// the square of the size.
template <class T>
void CheckLongReal(const ComplexValues& signal, const ComplexValues& spectrum) {
    RealFFT<T> fft(FFTOrderFor(signal.size()));
    std::vector<T> buffer = SplitArrays<T>(signal).re;
    // Room for the half spectrum in place: 65536 samples become 32769 bins, or 65538 scalars.
    buffer.resize(fft.Size() + 2);

    fft.Forward(buffer.data(), buffer.data());
    EXPECT_LT(DftError(spectrum, FromPairs(buffer.data(), spectrum.size())), kDftTolerance<T>);
    fft.Inverse(buffer.data(), buffer.data());
    EXPECT_LT(DftError(signal, FromReals(buffer.data(), fft.Size())), kDftTolerance<T>);
}

// Side by side, each signal must come out as it does alone, to the last bit: callers hold the bins against
// thresholds. The counts leave a short last vector on every vector width.
TEST(FFT, TransformsOfColumnsMatchThoseOneByOne) {
    // Only bins 0 to 31 are produced and compared. Bin 32, which the single transform also yields,
    // has no row in the output.
    constexpr std::size_t kSamples = 64, kBins = 32;
    const std::vector<float> weights = SplitArrays<float>(RealNoise(kSamples)).re;
    ForEachInstructionSet([&] {
        const RealFFT<float> prototype(FFTOrderFor(kSamples));
        for (const std::size_t count : {1, 3, 16, 21, 255}) {
            SCOPED_TRACE(testing::Message() << count << " signals");
            // The stride exceeds the count, so rows of output have a gap between them and a kernel
            // that confused the two would put bins in the wrong place.
            const std::size_t stride = count + 5;
            const std::vector<float> samples = SplitArrays<float>(RealNoise(kSamples * count)).re;
            std::vector<const float*> rows(kSamples);
            // Each row holds one moment in time for all signals side by side, so sample i of a
            // signal is rows[i][signal].
            for (std::size_t i = 0; i < kSamples; ++i) rows[i] = samples.data() + i * count;
            std::vector<float> re(kBins * stride), im(kBins * stride);
            FFTFwd64OfColumns(count, rows.data(), weights.data(), re.data(), im.data(), stride);

            RealFFT<float> fft = prototype;
            std::vector<float> alone(kSamples + 2);
            for (std::size_t signal = 0; signal < count; ++signal) {
                // The column transform applies the weights itself. Here they are multiplied in
                // beforehand, in float, so that the rounding is the same.
                for (std::size_t i = 0; i < kSamples; ++i) alone[i] = rows[i][signal] * weights[i];
                fft.Forward(alone.data(), alone.data());
                for (std::size_t bin = 0; bin < kBins; ++bin) {
                    ASSERT_EQ(re[bin * stride + signal], alone[2 * bin])
                        << "signal " << signal << ", bin " << bin;
                    ASSERT_EQ(im[bin * stride + signal], alone[2 * bin + 1])
                        << "signal " << signal << ", bin " << bin;
                }
            }
        }
    });
}

// The blend stands for the transforms, the magnitudes and the two steps of smoothing; it must round as they
// do, through NaN and infinities in the samples and in the averages, zeros and values below the normal range.
TEST(FFT, BlendedMagnitudesOfColumnsHaveTheBitsOfTheSeparateSteps) {
    using kivaccelerate::test::Fenced;
    using kivaccelerate::test::RandomValues;
    using kivaccelerate::test::Same;
    constexpr std::size_t kSamples = 64, kBins = 32;
    constexpr float kRetention = 0.3f, kWeight = 0.7f;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const float edges[] = {
        0, -0.0f, 1e-40f, -1e-40f, kInfinity, -kInfinity, std::numeric_limits<float>::quiet_NaN(), 3e38f};
    const std::vector<float> weights = RandomValues<float>(kSamples, 3);
    kivaccelerate::test::ForEachLength([&](std::size_t count) {
        std::vector<float> samples = RandomValues<float>(kSamples * count, 4, 1e3);
        const std::size_t stride = count + 3;
        std::vector<float> average = RandomValues<float>(kBins * stride, 5, 1e3);
        // Steps of 97 scatter the edge values over rows and columns. With a count of 33, elements
        // 0, 97 and 194 fall in columns 0, 31 and 29 of rows 0, 2 and 5.
        for (std::size_t i = 0; i < samples.size(); i += 97) samples[i] = edges[i / 97 % std::size(edges)];
        for (std::size_t i = 0; i < average.size(); i += 13) average[i] = edges[i / 13 % std::size(edges)];
        std::vector<const float*> rows(kSamples);
        for (std::size_t i = 0; i < kSamples; ++i) rows[i] = samples.data() + i * count;

        std::vector<float> re(kBins * stride), im(kBins * stride), magnitude(kBins * stride), want = average;
        FFTFwd64OfColumns(count, rows.data(), weights.data(), re.data(), im.data(), stride);
        // These three kernels run over the whole arrays, the gaps of three scalars included, so
        // the averages in the gaps get scaled too and must be restored afterwards.
        utility::Magnitude(magnitude.size(), re.data(), im.data(), magnitude.data());
        // The average is scaled and rounded first, and only then is the weighted magnitude added.
        // Another order could change the last bit.
        utility::MulConstant_InPlace(want.size(), want.data(), kRetention);
        utility::AddProductConstant(want.size(), magnitude.data(), want.data(), kWeight);
        for (std::size_t i = 0; i < want.size(); ++i)
            if (i % stride >= count) want[i] = average[i];  // Between the rows, nothing changes.

        Fenced<float> got(average);
        BlendFFTFwd64MagnitudesOfColumns(count, rows.data(), weights.data(), kRetention, kWeight, got.data(),
                                         stride);
        // The gaps are compared as well. Same() is needed because an ordinary comparison would
        // reject NaN against NaN and accept zeros of opposite sign.
        for (std::size_t i = 0; i < want.size(); ++i)
            ASSERT_TRUE(Same(got[i], want[i])) << "bin " << i / stride << ", signal " << i % stride;
    });
}

TEST(FFT, LongTransformsKeepTheirAccuracy) {
    // The reference does not depend on the instruction set, so it is computed once, outside the
    // sweep.
    const ComplexValues signal = RealNoise(1 << 16), spectrum = LowerHalf(ReferenceFft(signal));
    ForEachInstructionSet([&] {
        CheckLongReal<float>(signal, spectrum);
        CheckLongReal<double>(signal, spectrum);
    });
}

TEST(FFT, ReachesTwoMillionPoints) {
    // At 2097152 points the check runs once, on the instruction set in normal use, rather than on
    // each.
    const ComplexValues signal = RealNoise(1 << 21), spectrum = LowerHalf(ReferenceFft(signal));
    CheckLongReal<float>(signal, spectrum);
    CheckLongReal<double>(signal, spectrum);
}

TEST(FFT, RefusesAnOrderBeyondTheLimit) {
    EXPECT_THROW(FFTState_Float(kMaxFFTOrder + 1), std::length_error);
}

TEST(FFT, TransformsAllocateNothing) {
    RealFFT<float> real(10);
    ComplexFFT<double> complex(10);
    std::vector<float> samples(real.Size() + 2);
    std::vector<std::complex<double>> values(complex.Size());

    // Counting begins after the transforms and buffers exist, so only the four calls below are
    // measured.
    const AllocationCounter allocations;
    real.Forward(samples.data(), samples.data());
    real.Inverse(samples.data(), samples.data());
    complex.Forward(values.data(), values.data());
    complex.Inverse(values.data(), values.data());
    EXPECT_EQ(allocations.Count(), 0);
}

TEST(FFT, CopiesRunOnTwoThreadsAtOnce) {
    // Both threads copy this object, possibly at the same moment, and each then works on its own
    // copy. Copying must therefore not modify the source.
    const RealFFT<float> shared(10);
    const auto roundTrips = [&](Samples& buffer) {
        RealFFT<float> fft = shared;
        for (int i = 0; i < 200; ++i) {
            fft.Forward(buffer.data(), buffer.data());
            fft.Inverse(buffer.data(), buffer.data());
        }
    };
    // The noise is copied to first and second before alone is transformed, so all three start
    // equal. The run on one thread then gives the result that the concurrent runs must match
    // exactly.
    Samples alone = Noise(shared.Size() + 2), first = alone, second = alone;
    roundTrips(alone);

    // std::ref is needed because a thread otherwise receives copies of its arguments, and the
    // results would not reach second.
    std::thread other(roundTrips, std::ref(second));
    roundTrips(first);
    other.join();
    EXPECT_EQ(first, alone);
    EXPECT_EQ(second, alone);
}

}  // namespace
}  // namespace kivaccelerate::transform
