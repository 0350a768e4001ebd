/*
 * Designs a digital filter from user data and writes its coefficients to a store. Design() has the
 * order chosen first, then builds analog low-pass prototypes in the precision `T`, maps each to
 * the band in double and rounds the result back to `T`. Bessel filters become one direct-form
 * section, the other families a cascade. Statuses pass up unchanged, and a failed mapping leaves a
 * filter that passes its input through.
 */
#include <zerizizerid/eq/detail/scientific_design.h>

#include <zerizizerid/eq/detail/scientific_order.h>
#include <zerizizerid/eq/detail/scientific_prototypes.h>
#include <zerizizerid/eq/detail/scientific_store.h>

#include <algorithm>
#include <cmath>
#include <span>

namespace dsp::scientificfilter {
namespace {

using Filter = ScientificFilterDSP;

constexpr int kOk = 0;
// Coefficients that overflow are reported with the same code as a failed transform.
constexpr int kNotFinite = static_cast<int>(detail::TransformStatus::kZeroLeadingDenominator);
constexpr unsigned short kUnknownOrderMode = 99;
constexpr unsigned short kUnknownFamily = 999;

/// Returns whether all of them are finite in the precision `T`.
template <class T>
bool RoundCoefficients(double* values, int count) {
    for (double& value : std::span{values, static_cast<std::size_t>(count)}) {
        // The store keeps doubles, but they hold just what `T` can represent. With float, 1e39
        // turns into infinity and fails the design.
        value = static_cast<T>(value);
        if (!std::isfinite(value)) return false;
    }
    return true;
}

// The prototype is widened because the transform works on doubles. Its arrays hold `kLength`
// values, so `degree` may be at most 7, which a Bessel filter of order 6 reaches.
template <class T>
int MapSection(const Prototype<T>& prototype, int degree, const detail::Band& band, double* numerator,
               double* denominator) {
    Prototype<double> analog;
    std::ranges::copy(prototype.numerator, analog.numerator.begin());
    std::ranges::copy(prototype.denominator, analog.denominator.begin());
    double work[Prototype<double>::kLength * Prototype<double>::kLength];
    const int type = static_cast<int>(band.type);
    int status = kOk;
    AnalogToDigitalSection(analog.numerator.data(), analog.denominator.data(), &degree, &type, &band.lowEdge,
                           &band.highEdge, numerator, denominator, work, &status);
    if (status != kOk) return status;
    return RoundCoefficients<T>(numerator, degree + 1) && RoundCoefficients<T>(denominator, degree)
               ? kOk
               : kNotFinite;
}

/// A fit that brings the -3 dB point of the Bessel polynomial close to 1 rad/s.
template <class T>
T BesselScale(int order) {
    // Order 1 gives 1, order 2 gives 1.414 and order 4 gives 3 - 2^(1/6), about 1.878.
    const auto n = static_cast<T>(order);
    return order <= 2 ? std::sqrt(n) : 1 + std::sqrt(n) - std::pow(n - 2, T{1} / 6);
}

template <class T>
int DesignBessel(int order, const detail::Band& band, FiltStruct& store) {
    store.sectionCount = 1;
    store.sectionOrder = order;
    store.structure = FiltStruct::kDirectForm;
    // A band with two edges doubles the degree, so order 6 starts from a prototype of order 3.
    // ChooseOrder() keeps such orders at 2 or more, so the prototype has at least order 1.
    const int prototypeOrder = HasTwoEdges(band.type) ? order / 2 : order;
    return MapSection(BesselPrototype(prototypeOrder, BesselScale<T>(prototypeOrder)), order + 1, band,
                      store.numerator, store.denominator);
}

// Any other family counts as inverse Chebyshev. Bessel filters must not come here.
template <class T>
Prototype<T> CascadeSection(int family, const OrderChoice<T>& choice, int section) {
    if (family == Filter::kButterworth) return ButterworthSection<T>(choice.order, section);
    if (family == Filter::kChebyshev) return ChebyshevSection(choice.order, section, choice.epsilon);
    return InverseChebyshevSection(choice.order, section, choice.selectivity, choice.attenuation);
}

// Sections lie back to back, with `degree` + 1 numerators and `degree` denominators each. A
// band-pass of order 5 has three sections of degree 4, and the third starts at numerator 10 and
// denominator 8. Prototype sections count from 1, hence `index + 1`.
template <class T>
int DesignCascade(int family, const OrderChoice<T>& choice, const detail::Band& band, FiltStruct& store) {
    const int degree = HasTwoEdges(band.type) ? 4 : 2;
    store.sectionCount = SectionCount(choice.order);
    store.sectionOrder = degree;
    store.structure = FiltStruct::kCascade;
    for (int index = 0; index < store.sectionCount; ++index) {
        const int status =
            MapSection(CascadeSection(family, choice, index + 1), degree, band,
                       store.numerator + index * (degree + 1), store.denominator + index * degree);
        if (status != kOk) return status;
    }
    return kOk;
}

// With a single coefficient of 1 and all others 0, the output equals the input.
void InstallUnitySection(FiltStruct& store) {
    std::ranges::fill(store.numerator, 0.0);
    std::ranges::fill(store.denominator, 0.0);
    store.numerator[0] = 1;
    store.sectionCount = 1;
    store.sectionOrder = 2;
}

}  // namespace

void AnalogToDigitalSection(double* num, double* den, const int* degree, const int* bandType,
                            const double* lowEdge, const double* highEdge, double* outNum, double* outDen,
                            double* work, int* status) {
    const auto type = static_cast<detail::BandType>(*bandType);
    const detail::Band band{type, *lowEdge, HasTwoEdges(type) ? *highEdge : 0};
    // A negative degree gives empty spans; converted directly, it would become a huge length.
    const std::size_t length = *degree < 0 ? 0 : static_cast<std::size_t>(*degree) + 1;
    *status =
        static_cast<int>(detail::TransformSection({num, length}, {den, length}, band, outNum, outDen, work));
}

// Returns 0, a transform status, or one of the two codes for an unknown family or order mode.
// Those two leave before any coefficient is designed. Histories are cleared first in every case,
// so old samples do not meet new coefficients.
template <class T>
unsigned short Design(FilterData& data, FiltStruct& store) {
    ClearHistories(store);
    if (data.family > Filter::kInverseChebyshev) return kUnknownFamily;
    const auto choice = ChooseOrder<T>(data);
    if (!choice) return kUnknownOrderMode;

    const detail::Band band = PassbandOf(data);
    const int status = data.family == Filter::kBessel ? DesignBessel<T>(choice->order, band, store)
                                                      : DesignCascade(data.family, *choice, band, store);
    // Earlier sections may already be written when a later one fails, so the whole store is
    // replaced.
    if (status != kOk) {
        InstallUnitySection(store);
        data.actualRipple = 0;
    }
    return static_cast<unsigned short>(status);
}

// The template's body is visible only here, so other precisions would not link.
template unsigned short Design<float>(FilterData&, FiltStruct&);
template unsigned short Design<double>(FilterData&, FiltStruct&);

}  // namespace dsp::scientificfilter
