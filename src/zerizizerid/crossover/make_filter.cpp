/*
 * Turns a cutoff or a pair of band edges into recursive filter coefficients, working on roots
 * until the last step. Prototype() gives the analogue poles, Transformed() moves them to the
 * wanted response, BilinearTransform() maps them to the z-plane, and only then does Polynomial
 * multiply them out. The edges are prewarped first, so that the bilinear map puts them where they
 * were asked for. The gain comes last, since it is measured on the finished polynomials.
 */
#include <zerizizerid/crossover/make_filter.h>

#include <zerizizerid/filters/internal/design_math.h>

#include <array>
#include <span>

namespace dsp::crossover {
namespace {

using Complex = std::complex<double>;
using dsp::detail::Quotient;
using std::numbers::pi;

constexpr int kPrototypeOrder = 2;
// Add() does not check this limit. The band-pass needs the most, four poles and four zeros.
constexpr std::size_t kMaxRoots = 16;

class Roots {
public:
    void Add(Complex root) { values_[count_++] = root; }

    void PadTo(std::size_t count, Complex root) {
        while (count_ < count) Add(root);
    }

    std::size_t Count() const { return count_; }
    std::span<const Complex> All() const { return {values_.data(), count_}; }

private:
    std::array<Complex, kMaxRoots> values_{};
    std::size_t count_ = 0;
};

/// The monic polynomial with the given roots.
class Polynomial {
public:
    explicit Polynomial(const Roots& roots) : degree_(roots.Count()) {
        dsp::detail::ExpandPolynomial(roots.All(), coefficients_.data(), degree_ + 1);
    }

    // Complex roots come in conjugate pairs here, so the imaginary part is only rounding error and
    // can be dropped.
    double Coefficient(int power) const { return coefficients_[static_cast<std::size_t>(power)].real(); }

    Complex At(Complex z) const {
        Complex sum = 0;
        for (std::size_t power = degree_ + 1; power-- > 0;) sum = sum * z + coefficients_[power];
        return sum;
    }

private:
    std::array<Complex, kMaxRoots + 1> coefficients_{};
    std::size_t degree_;
};

/// A filter as its roots, in the s-plane or the z-plane.
struct FilterDesign {
    Roots poles;
    Roots zeros;
};

/// The Butterworth low-pass with its corner at 1 rad/s.
FilterDesign Prototype() {
    FilterDesign prototype;
    for (int i = 0; i < 2 * kPrototypeOrder; ++i) {
        // The four candidates lie on the unit circle at 45, 135, 225 and 315 degrees. Only the
        // middle two are in the left half-plane, where poles are stable.
        const Complex pole = std::polar(1.0, (i + 0.5) * pi / kPrototypeOrder);
        if (pole.real() < 0) prototype.poles.Add(pole);
    }
    return prototype;
}

/// The analogue frequency, in radians per sample period, that the bilinear transform takes to `frequency`.
double Prewarped(double frequency) {
    return 2 * std::tan(pi * frequency);
}

FilterDesign LowPass(const FilterDesign& prototype, double corner) {
    FilterDesign design;
    for (const Complex pole : prototype.poles.All()) design.poles.Add(pole * corner);
    return design;
}

// Replaces s by corner / s, which inverts each pole and brings the zeros at infinity to s = 0,
// that is, to 0 Hz.
FilterDesign HighPass(const FilterDesign& prototype, double corner) {
    FilterDesign design;
    for (const Complex pole : prototype.poles.All()) design.poles.Add(Quotient(corner, pole));
    design.zeros.PadTo(prototype.poles.Count(), 0);
    return design;
}

FilterDesign BandPass(const FilterDesign& prototype, double lowerEdge, double upperEdge) {
    const double centre = std::sqrt(lowerEdge * upperEdge);
    FilterDesign design;
    for (const double side : {1.0, -1.0}) {
        for (const Complex pole : prototype.poles.All()) {
            const Complex midpoint = 0.5 * (pole * (upperEdge - lowerEdge));
            const Complex ratio = Quotient(centre, midpoint);
            // Each prototype pole p becomes the two roots of s^2 - p * (upperEdge - lowerEdge) * s
            // + centre^2, so the order doubles.
            design.poles.Add(midpoint * (1.0 + side * std::sqrt(1.0 - ratio * ratio)));
        }
    }
    design.zeros.PadTo(prototype.poles.Count(), 0);
    return design;
}

FilterDesign Transformed(const FilterDesign& prototype, FilterType type, double f1, double f2) {
    switch (type) {
        case kFilterTypeLowPass: return LowPass(prototype, Prewarped(f1));
        case kFilterTypeBandPass: return BandPass(prototype, Prewarped(f1), Prewarped(f2));
        case kFilterTypeHighPass: return HighPass(prototype, Prewarped(f1));
    }
    return prototype;
}

FilterDesign BilinearTransform(const FilterDesign& analog) {
    const auto toZPlane = [](Complex s) { return Quotient(2.0 + s, 2.0 - s); };
    FilterDesign digital;
    for (const Complex pole : analog.poles.All()) digital.poles.Add(toZPlane(pole));
    for (const Complex zero : analog.zeros.All()) digital.zeros.Add(toZPlane(zero));
    // The zeros still missing lie at infinity in the s-plane, which the map takes to z = -1. A
    // low-pass and a band-pass get two each, a high-pass none.
    digital.zeros.PadTo(digital.poles.Count(), -1);
    return digital;
}

double ReferenceMagnitude(const Polynomial& numerator, const Polynomial& denominator, FilterType type,
                          double f1, double f2) {
    const auto magnitudeAt = [&](Complex z) {
        return std::abs(Quotient(numerator.At(z), denominator.At(z)));
    };
    switch (type) {
        case kFilterTypeLowPass: return magnitudeAt(1);
        case kFilterTypeBandPass: return magnitudeAt({std::cos(pi * (f1 + f2)), std::sin(pi * (f1 + f2))});
        case kFilterTypeHighPass: return magnitudeAt(-1);
    }
    return 1;
}

}  // namespace

void MakeFilter(Filter& filter, FilterType type, double f1, double f2) {
    const FilterDesign design = BilinearTransform(Transformed(Prototype(), type, f1, f2));
    const Polynomial numerator(design.zeros);
    const Polynomial denominator(design.poles);

    filter.numPoles = static_cast<std::int32_t>(design.poles.Count());
    filter.numZeros = static_cast<std::int32_t>(design.zeros.Count());
    for (int power = 0; power <= filter.numZeros; ++power)
        filter.numerator[power] = numerator.Coefficient(power);
    // The leading coefficient is 1 and belongs to y[n] itself, so the loop stops short of it.
    for (int power = 0; power < filter.numPoles; ++power)
        filter.feedback[power] = -denominator.Coefficient(power);

    const double magnitude = ReferenceMagnitude(numerator, denominator, type, f1, f2);
    // A low-pass at 0.25 has the denominator z^2 + 0.1716 and the numerator z^2 + 2z + 1. At z = 1
    // that is 4 / 1.1716 = 3.414, so the gain is 0.0858.
    filter.gain = 1 / (magnitude * magnitude);
}

}  // namespace dsp::crossover
