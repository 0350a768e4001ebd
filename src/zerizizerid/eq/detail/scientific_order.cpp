/*
 * Settles a filter's order and the figures its prototypes need, from edges, attenuation and
 * ripple. Edges are warped as the bilinear transform demands and reduced to one number, the
 * stopband edge of a low-pass with its passband edge at 1. From there each family computes an
 * order, searches for one or clamps the given one. The order and ripples actually used are written
 * back to the caller's data, so the input is changed.
 */
#include <zerizizerid/eq/detail/scientific_order.h>

#include <zerizizerid/eq/detail/scientific_prototypes.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::scientificfilter {
namespace {

using Filter = ScientificFilterDSP;

constexpr int kMaxChebyshevOrder = 18;
// Keeps the ripple factor above 0; ChebyshevSection() returns an empty prototype otherwise.
constexpr double kSmallestRippleDb = 0.01;

/// The slack lets a value that a host's slider left just short count in full.
int WholePart(double value) {
    return SaturatingCast(value + 0.1);
}

bool IsBand(const FilterData& data) {
    return HasTwoEdges(PassbandOf(data).type);
}

/// The highest order whose numerators fit into a store.
int StorageLimit(const FilterData& data) {
    // Each section covers two orders and takes 5 or 3 numerators, the `degree` + 1 of
    // DesignCascade(). The two must change together.
    return 2 * Filter::FiltStruct::kCapacity / (IsBand(data) ? 5 : 3);
}

int GivenOrder(const FilterData& data, int lowest, int highest) {
    return std::clamp(WholePart(data.order), lowest, highest);
}

// Edges are fractions of the sample rate: 0.25 gives 1, and 0.5 lies at the tangent's pole.
template <class T>
T Warped(double edge) {
    return static_cast<T>(std::tan(std::numbers::pi * edge));
}

// With one edge, the upper over the lower serves low-pass and high-pass alike: edges at 0.1 and
// 0.2 give 0.7265 / 0.3249, about 2.24. With two, both stopband edges are mapped to the
// prototype's axis and the nearer one is taken, since it is the harder to meet.
template <class T>
T Selectivity(const FilterData& data) {
    if (!IsBand(data)) return Warped<T>(data.edge2) / Warped<T>(data.edge1);
    const detail::Band band = PassbandOf(data);
    const bool passes = band.type == detail::BandType::kBandpass;
    const T low = Warped<T>(band.lowEdge);
    const T high = Warped<T>(band.highEdge);
    const auto onPrototypeAxis = [&](double edge) {
        const T warped = Warped<T>(edge);
        const T offset = warped * warped - high * low;
        const T width = warped * (high - low);
        return std::abs(passes ? offset / width : width / offset);
    };
    return passes ? std::min(onPrototypeAxis(data.edge4), onPrototypeAxis(data.edge1))
                  : std::min(onPrototypeAxis(data.edge3), onPrototypeAxis(data.edge2));
}

template <class T>
int ButterworthOrder(const FilterData& data) {
    const auto forTransition = [&](double lower, double upper) {
        const T decades = std::log10(Warped<T>(upper) / Warped<T>(lower));
        return SaturatingCast(std::ceil(T(0.1) * static_cast<T>(data.stopbandAttenuation) / decades));
    };
    // A band has a transition on each side, and the narrower one, on the warped scale, decides.
    // The clamp keeps the result within the store.
    int order = forTransition(data.edge1, data.edge2);
    if (IsBand(data)) order = std::max(order, forTransition(data.edge3, data.edge4));
    return std::clamp(order, 1, StorageLimit(data));
}

/// Takes `order`, with the passband ripple that the attenuation leaves it: the Chebyshev polynomial of that
/// degree grows from 1 at the passband edge to cosh(order * arccosh(selectivity)) at the stopband edge.
template <class T>
void DeriveRipple(int order, OrderChoice<T>& choice, FilterData& data) {
    const T edge = choice.selectivity;
    // This is arccosh(edge), which is real only from a selectivity of 1 upwards.
    const T growth = std::log(edge + std::sqrt(edge * edge - 1));
    choice.order = order;
    choice.epsilon = choice.attenuation / std::cosh(static_cast<T>(order) * growth);
    data.actualRipple = PowerToDb(1 + choice.epsilon * choice.epsilon);
}

/// Takes the lowest order that keeps to the allowed ripple, or else `highest`.
template <class T>
void SearchOrder(int highest, OrderChoice<T>& choice, FilterData& data) {
    // Without this floor, an allowance of 0 could not be met and the search would run to
    // `highest`.
    data.passbandRipple = std::max(kSmallestRippleDb, data.passbandRipple);
    // With a selectivity of 2 and 40 dB of attenuation, order 4 leaves a ripple of about 3.1 dB
    // and order 5 about 0.32 dB, so an allowance of 1 dB takes order 5. If none fits, the values
    // of the last order tried remain.
    for (int order = IsBand(data) ? 4 : 2; order <= highest; ++order) {
        DeriveRipple(order, choice, data);
        if (data.actualRipple <= data.passbandRipple) return;
    }
}

template <class T>
bool ChooseChebyshev(OrderChoice<T>& choice, FilterData& data) {
    switch (WholePart(data.orderMode)) {
        case Filter::kOrderComputed: SearchOrder(kMaxChebyshevOrder, choice, data); return true;
        // Here the ripple is the input and the attenuation goes unused: 1 dB gives an epsilon of
        // about 0.509. The next mode does the reverse and derives the ripple from the attenuation.
        case Filter::kOrderGiven:
            choice.order = GivenOrder(data, 1, kMaxChebyshevOrder);
            data.actualRipple = std::max(kSmallestRippleDb, data.passbandRipple);
            choice.epsilon = std::sqrt(std::pow(T{10}, static_cast<T>(data.actualRipple) / 10) - 1);
            return true;
        case Filter::kOrderGivenAttenuation:
            DeriveRipple(GivenOrder(data, 1, kMaxChebyshevOrder), choice, data);
            return true;
        default: return false;
    }
}

}  // namespace

// Unknown band types count as low-pass. With one edge, only the first of the two counts.
detail::Band PassbandOf(const FilterData& data) {
    switch (data.bandType) {
        case Filter::kHighPass: return {detail::BandType::kHighpass, data.edge2, data.edge3};
        case Filter::kBandPass: return {detail::BandType::kBandpass, data.edge2, data.edge3};
        case Filter::kBandStop: return {detail::BandType::kBandstop, data.edge1, data.edge4};
        default: return {detail::BandType::kLowpass, data.edge1, data.edge3};
    }
}

// The last two branches are inverse Chebyshev, so the caller must have ruled out unknown families.
// Outside the Chebyshev family, an order mode other than computed means a given order.
template <class T>
std::optional<OrderChoice<T>> ChooseOrder(FilterData& data) {
    const bool computed = WholePart(data.orderMode) == Filter::kOrderComputed;
    OrderChoice<T> choice{.selectivity = Selectivity<T>(data),
                          .attenuation = static_cast<T>(DbToGain(data.stopbandAttenuation))};
    if (data.family == Filter::kBessel) {
        choice.order = GivenOrder(data, IsBand(data) ? 2 : 1, kMaxBesselOrder);
        data.actualRipple = 0;
    } else if (data.family == Filter::kButterworth) {
        choice.order = computed ? ButterworthOrder<T>(data) : GivenOrder(data, 1, StorageLimit(data));
        if (!computed) data.orderMode = Filter::kOrderGiven;
        data.passbandRipple = data.actualRipple = 0;
    } else if (data.family == Filter::kChebyshev) {
        if (!ChooseChebyshev(choice, data)) return std::nullopt;
    } else if (computed) {
        SearchOrder(StorageLimit(data), choice, data);
    } else {
        DeriveRipple(GivenOrder(data, 1, StorageLimit(data)), choice, data);
    }
    // Reports the order after clamping. An unknown Chebyshev mode returns earlier and leaves the
    // order as it was.
    data.order = choice.order;
    return choice;
}

template std::optional<OrderChoice<float>> ChooseOrder(FilterData&);
template std::optional<OrderChoice<double>> ChooseOrder(FilterData&);

}  // namespace dsp::scientificfilter
