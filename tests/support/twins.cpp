/*
 * Computes Fourier transforms, convolutions and recursive filters with plain loops, keeping no
 * state between calls. The DirectDft() overloads for real input widen it to Complex and end in the
 * complex one, which takes N squared steps; ReferenceFft() reaches the same bins in N log N steps.
 * Both inverses run their forward transform and pass the result to AsInverse(), so a change to a
 * forward function carries over to its inverse. The time-domain functions sum in double and
 * convert to Samples only on return.
 */
#include <support/twins.h>

#include <bit>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace dsp::test {
namespace {

/// The inverse transform is the forward one read backwards, divided by N.
std::vector<Complex> AsInverse(const std::vector<Complex>& forward) {
    const std::size_t size = forward.size();
    std::vector<Complex> inverse(size);
    // The modulo keeps n = 0 at index 0 instead of one past the end. For N = 4, inverse[1] comes
    // from forward[3].
    for (std::size_t n = 0; n < size; ++n)
        inverse[n] = forward[(size - n) % size] / static_cast<double>(size);
    return inverse;
}

/// The first `count` powers of exp(-2 pi i / size).
template <class Real>
std::vector<std::complex<Real>> RootsOfUnity(std::size_t size, std::size_t count) {
    const Real step = -2 * std::numbers::pi_v<Real> / static_cast<Real>(size);
    std::vector<std::complex<Real>> roots(count);
    for (std::size_t k = 0; k < count; ++k) roots[k] = std::polar(Real{1}, step * static_cast<Real>(k));
    return roots;
}

// `reversed` follows i with its bits mirrored, by adding one at the top bit and carrying
// downwards: for 8 values, i = 1, 2, 3 gives 4, 2, 6. Swapping only when i < reversed moves each
// pair once; a second swap would undo the first. The size must be a power of two, which
// ReferenceFft() checks beforehand.
void ReverseIndexBits(std::vector<Complex>& values) {
    for (std::size_t i = 1, reversed = 0; i < values.size(); ++i) {
        std::size_t bit = values.size() / 2;
        for (; (reversed & bit) != 0; bit /= 2) reversed ^= bit;
        reversed ^= bit;
        if (i < reversed) std::swap(values[i], values[reversed]);
    }
}

}  // namespace

std::vector<Complex> DirectDft(std::span<const Complex> samples) {
    const std::size_t size = samples.size();
    const auto roots = RootsOfUnity<long double>(size, size);
    std::vector<Complex> bins(size);
    for (std::size_t k = 0; k < size; ++k) {
        std::complex<long double> sum;
        // The roots repeat every N steps, so k * n is reduced to one turn: for N = 8, k = 3 and n
        // = 5 use root 15 % 8 = 7.
        for (std::size_t n = 0; n < size; ++n)
            sum += std::complex<long double>(samples[n]) * roots[k * n % size];
        bins[k] = Complex(sum);
    }
    return bins;
}

std::vector<Complex> DirectDft(std::span<const double> samples) {
    // A vector of Complex matches only the complex overload, so this does not call itself.
    return DirectDft(std::vector<Complex>(samples.begin(), samples.end()));
}

std::vector<Complex> DirectDft(SampleSpan samples) {
    return DirectDft(std::vector<Complex>(samples.begin(), samples.end()));
}

std::vector<Complex> DirectInverseDft(std::span<const Complex> bins) {
    return AsInverse(DirectDft(bins));
}

std::vector<Complex> ReferenceFft(std::vector<Complex> samples) {
    const std::size_t size = samples.size();
    // Zero has no bit set, so empty input throws too. A single sample passes and comes back
    // unchanged.
    if (!std::has_single_bit(size)) throw std::invalid_argument("size is not a power of two");
    // Half the roots are enough, since the other half are their negatives and enter as the
    // subtraction below.
    const auto roots = RootsOfUnity<double>(size, size / 2);
    ReverseIndexBits(samples);
    for (std::size_t half = 1; half < size; half *= 2) {
        // Shorter blocks step through the same table in wider strides: for N = 8, by 4, then 2,
        // then 1.
        const std::size_t rootStride = size / (2 * half);
        for (std::size_t start = 0; start < size; start += 2 * half) {
            for (std::size_t k = 0; k < half; ++k) {
                const Complex odd = samples[start + half + k] * roots[k * rootStride];
                // This half is written first because it needs samples[start + k] before `odd` is
                // added to it.
                samples[start + half + k] = samples[start + k] - odd;
                samples[start + k] += odd;
            }
        }
    }
    return samples;
}

std::vector<Complex> ReferenceInverseFft(std::vector<Complex> bins) {
    return AsInverse(ReferenceFft(std::move(bins)));
}

Samples DirectConvolution(SampleSpan signal, SampleSpan taps) {
    // Without this, two empty inputs would wrap the unsigned length below, and one empty input
    // could give a run of zeros.
    if (signal.empty() || taps.empty()) return {};
    std::vector<double> sums(signal.size() + taps.size() - 1);
    for (std::size_t n = 0; n < signal.size(); ++n) {
        const double sample = signal[n];
        // Skipping also means that a zero sample against an infinite or NaN tap adds nothing,
        // where the product would be NaN.
        if (sample == 0) continue;
        for (std::size_t k = 0; k < taps.size(); ++k) sums[n + k] += sample * taps[k];
    }
    return {sums.begin(), sums.end()};
}

Samples DirectIir(SampleSpan signal, const std::vector<double>& b, const std::vector<double>& a) {
    std::vector<double> out(signal.size());
    for (std::size_t n = 0; n < signal.size(); ++n) {
        double sum = 0;
        // The bound k <= n treats everything before the first sample as zero, for input and output
        // alike.
        for (std::size_t k = 0; k < b.size() && k <= n; ++k) sum += b[k] * signal[n - k];
        for (std::size_t k = 1; k < a.size() && k <= n; ++k) sum -= a[k] * out[n - k];
        // Stored after the division, so the feedback above reads final outputs. at() throws if `a`
        // is empty.
        out[n] = sum / a.at(0);
    }
    return {out.begin(), out.end()};
}

}  // namespace dsp::test
