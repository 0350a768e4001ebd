/*
 * Converts between a channel's index and the order and degree of its harmonic, and works out that
 * harmonic's scale. Order n takes the 2n + 1 consecutive channels that start at n * n, and the
 * orderings differ only in how they arrange the degrees inside that group. The scale is found
 * through the same index conversion, so a change to an ordering reaches both.
 */
#include <zerizizerid/ambisonics/detail/channels.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <stdexcept>

namespace dsp::ambi {
namespace {

constexpr int kFirstOrderFmDegrees[] = {+1, -1, 0};

/// By order and by the magnitude of the degree, relative to SN3D.
constexpr int kHighestMaxNOrder = 3;
constexpr double kFurseMalhamWeights[kHighestMaxNOrder + 1][kHighestMaxNOrder + 1] = {
    {0.7071067811865475},
    {1, 1},
    {1, 1.1547005383792517, 1.1547005383792517},
    {1, 1.1858541225631423, 1.3416407864998738, 1.2649110640673518},
};

[[noreturn]] void ThrowBadOrderOrDegree() {
    throw std::runtime_error("Problem with order/degree");
}

/// `position` counts the channels of one order from 0.
int DegreeAt(int position, int order, ChannelOrdering ordering) {
    const bool odd = position % 2 != 0;
    switch (ordering) {
        case FM:
            if (order == 1) return kFirstOrderFmDegrees[position];
            // Order 2 gives 0, +1, -1, +2, -2 for positions 0 to 4.
            return odd ? (position + 1) / 2 : -position / 2;
        // Order 2 gives +2, -2, +1, -1, 0.
        case SID: return odd ? position / 2 - order : order - position / 2;
        case ACN: return position - order;
    }
    ThrowBadOrderOrDegree();
}

// Inverts DegreeAt() by search, so a change to FM or SID there carries over to here. ACN is solved
// directly, without a check of the degree.
int PositionOf(int degree, int order, ChannelOrdering ordering) {
    if (ordering == ACN) return order + degree;
    if (ordering == FM && order == 0) return 0;
    for (int position = 0; position <= 2 * order; ++position)
        if (DegreeAt(position, order, ordering) == degree) return position;
    ThrowBadOrderOrDegree();
}

double Factorial(int n) {
    double product = 1;
    for (int k = 2; k <= n; ++k) product *= k;
    return product;
}

// For order 2 and degree 1 this is sqrt(2 * 1! / 3!), about 0.577.
double SchmidtFactor(int order, int absDegree) {
    return std::sqrt((absDegree == 0 ? 1 : 2) * Factorial(order - absDegree) / Factorial(order + absDegree));
}

}  // namespace

void indToDegreeOrder(int index, ChannelOrdering ordering, int& order, int& degree) {
    int position = index;
    // Index 6 loses 1 and then 3, which leaves position 2 of order 2.
    for (order = 0; position >= 2 * order + 1; ++order) position -= 2 * order + 1;
    degree = DegreeAt(position, order, ordering);
}

void degreeOrderToInd(int& index, ChannelOrdering ordering, int order, int degree) {
    index = order * order + PositionOf(degree, order, ordering);
}

double normalizationFactor(int index, Normalization normalization, ChannelOrdering ordering) {
    int order = 0;
    int degree = 0;
    indToDegreeOrder(index, ordering, order, degree);
    const double schmidt = SchmidtFactor(order, std::abs(degree));
    switch (normalization) {
        case MAX_N:
            // Has to come before the table is read, since the table has no row past order 3.
            if (order > kHighestMaxNOrder) throw std::runtime_error("MAX_N is only supported up to order 3");
            return kFurseMalhamWeights[order][std::abs(degree)] * schmidt;
        case SN3D: return schmidt;
        case N3D: return std::sqrt((2 * order + 1) * 0.25 / std::numbers::pi) * schmidt;
    }
    return 1;
}

}  // namespace dsp::ambi
