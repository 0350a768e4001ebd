/*
 * Runs audio through a cascade of recursive sections of equal order in double precision, and
 * evaluates the frequency response of the same cascade. FilterBlock picks the kernel compiled for
 * the store's section order, scales the input into a scratch piece, passes that piece through each
 * section in turn and converts the result to float. The histories in the store carry the state
 * from one piece and one call to the next. StoreResponse reads only the coefficients.
 */
#include <zerizizerid/eq/detail/scientific_store.h>

#include <kivaccelerate/conversion.h>
#include <zerizizerid/filters/internal/design_math.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <span>
#include <utility>

namespace dsp::scientificfilter {
namespace {

using Complex = std::complex<double>;

constexpr double kOverflow = 1e10;
constexpr double kNegligible = 1e-20;
constexpr std::size_t kScratchFrames = 256;

/// Runs one section, with as many taps on each side as the pack has members. False if it overflowed.
template <std::size_t... kTap>
bool RunSection(FiltStruct& store, std::size_t section, std::span<double> samples,
                std::index_sequence<kTap...>) {
    constexpr std::size_t kOrder = sizeof...(kTap);
    // Inputs use a stride of order + 1, like the numerators, and outputs a stride of order, like
    // the denominators, whose leading 1 is implied. For order 2, section 3 starts at input 9 and
    // output 6.
    double* const inputs = store.inputHistory + section * (kOrder + 1);
    double* const outputs = store.outputHistory + section * kOrder;
    const double b0 = store.numerator[section * (kOrder + 1)];
    const std::array b{store.numerator[section * (kOrder + 1) + kTap + 1]...};
    const std::array a{store.denominator[section * kOrder + kTap]...};
    std::array x{inputs[kTap]...};
    std::array y{outputs[kTap]...};
    for (double& sample : samples) {
        const double feedForward = ((b0 * sample) + ... + (b[kTap] * x[kTap]));
        const double result = (feedForward - ... - (a[kTap] * y[kTap]));
        // Written as a negated comparison so that NaN fails too. Leaving here skips the write-back
        // of this section's history.
        if (!(std::abs(result) <= kOverflow)) return false;
        // Shifts the history by one: tap 0 takes the new value and tap k takes old tap k - 1. The
        // modulo only keeps the unused index of tap 0 in range. This must precede the overwriting
        // of the sample below.
        x = {(kTap == 0 ? sample : x[(kTap + kOrder - 1) % kOrder])...};
        y = {(kTap == 0 ? result : y[(kTap + kOrder - 1) % kOrder])...};
        sample = result;
    }
    ((inputs[kTap] = x[kTap], outputs[kTap] = y[kTap]), ...);
    return true;
}

template <std::size_t kOrder>
bool RunSections(FiltStruct& store, std::span<double> samples) {
    // Each section filters the whole piece in place, so the next one reads its output. On failure
    // the earlier sections have already advanced their histories, so the caller has to clear them
    // all.
    for (std::size_t section = 0; std::cmp_less(section, store.sectionCount); ++section)
        if (!RunSection(store, section, samples, std::make_index_sequence<kOrder>{})) return false;
    return true;
}

constexpr std::array kKernels{&RunSections<1>, &RunSections<2>, &RunSections<3>,
                              &RunSections<4>, &RunSections<5>, &RunSections<6>};

/// Smith's division, which squares neither part of the divisor and so cannot overflow on the way.
Complex Divide(Complex dividend, Complex divisor) {
    // Multiplies both numbers by -i, which leaves the quotient alone and makes the larger part of
    // the divisor real, so the ratio stays within 1. A divisor of 1 + 2i becomes 2 - i, with a
    // ratio of -0.5.
    if (std::abs(divisor.real()) < std::abs(divisor.imag())) {
        dividend = {dividend.imag(), -dividend.real()};
        divisor = {divisor.imag(), -divisor.real()};
    }
    const double ratio = divisor.imag() / divisor.real();
    return Complex{dividend.real() + dividend.imag() * ratio, dividend.imag() - dividend.real() * ratio} /
           (divisor.real() + divisor.imag() * ratio);
}

Complex SectionResponse(const double* numerator, const double* denominator, int numeratorDegree,
                        int denominatorDegree, double fraction) {
    const double angle = detail::kRadiansPerCycle * fraction;
    const Complex delay{std::cos(angle), -std::sin(angle)};
    // Horner's scheme from the last coefficient down: two coefficients give c0 * delay + c1 *
    // delay squared, and a count of 0 gives 0.
    const auto delayedTerms = [&](const double* coefficients, int count) {
        Complex sum;
        while (count-- > 0) sum = (sum + coefficients[count]) * delay;
        return sum;
    };
    const Complex divisor = 1.0 + delayedTerms(denominator, denominatorDegree);
    if (std::abs(divisor) < kNegligible) return kNegligible;
    return Divide(numerator[0] + delayedTerms(numerator + 1, numeratorDegree), divisor);
}

}  // namespace

void ClearHistories(FiltStruct& store) {
    std::ranges::fill(store.inputHistory, 0.0);
    std::ranges::fill(store.outputHistory, 0.0);
}

void FilterBlock(FiltStruct& store, double gain, const float* in, float* out, std::size_t frames) {
    assert(store.sectionOrder >= 1 && store.sectionOrder <= std::ssize(kKernels));
    // The order must be 1 to 6, because entry n - 1 of the table holds the kernel for order n.
    const auto runSections = kKernels[static_cast<std::size_t>(store.sectionOrder - 1)];
    std::array<double, kScratchFrames> scratch;
    // A call of 600 frames runs as pieces of 256, 256 and 88. Each piece is read in full before
    // its output is written, which lets both buffers be the same.
    for (std::size_t first = 0; first < frames; first += kScratchFrames) {
        const std::span piece{scratch.data(), std::min(kScratchFrames, frames - first)};
        for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = gain * in[first + i];
        if (!runSections(store, piece)) {
            // Silences the whole call, including pieces that were already written.
            std::fill_n(out, frames, 0.0f);
            return ClearHistories(store);
        }
        kivaccelerate::utility::Convert(piece.size(), piece.data(), out + first);
    }
}

Complex StoreResponse(const FiltStruct& store, double fraction) {
    const int order = store.sectionOrder;
    // A store without sections responds with 0. The block gain of FilterBlock is not part of the
    // product.
    Complex response = store.sectionCount > 0 ? 1 : 0;
    for (int section = 0; section < store.sectionCount; ++section) {
        response *= SectionResponse(store.numerator + section * (order + 1),
                                    store.denominator + section * order, order, order, fraction);
    }
    return response;
}

}  // namespace dsp::scientificfilter
