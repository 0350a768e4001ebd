/*
 * Filters one channel through a recursive state object, and computes frequency responses from the
 * same flat coefficient layout. The state exists only for an accepted configuration, so its
 * presence is what the other calls test before they filter or load anything. Block input is
 * admitted first, then filtered under a denormal guard, and the history is cleared if it has
 * outgrown a float. The static response functions need no filter object and take any array in that
 * layout.
 */
#include <zerizizerid/filters/iir_filter.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <span>

#include <kivaccelerate/copy.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/filters/biquad_design.h>
#include <zerizizerid/filters/internal/design_math.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

namespace dsp {
namespace {

using Complex = std::complex<double>;

/// Beyond this the history of an unstable filter gives no float output, and is forgotten.
constexpr double kLargestHistory = std::numeric_limits<float>::max();

// Order 2 gives 6 doubles, b0 to b2 and then a0 to a2. The order is widened before the
// multiplication, so that it cannot wrap in unsigned.
std::size_t SectionLength(unsigned order) {
    return 2 * std::size_t{order} + 2;
}

/// One section's polynomials, evaluated with positive powers of `rotation`: the conjugate response.
struct SectionValue {
    SectionValue(const double* coeffs, unsigned order, unsigned index, Complex rotation) {
        const double* b = coeffs + index * SectionLength(order);
        const double* a = b + order + 1;
        Complex power = 1;
        for (std::size_t k = 0; k <= order; ++k, power *= rotation) {
            numerator += b[k] * power;
            denominator += a[k] * power;
        }
    }

    Complex Response() const { return detail::Quotient(numerator, denominator); }

    // Division written as a product with the conjugate, plus a small offset above and below. Where
    // the denominator is 0 it divides by 1e-6 and gives 1 + i, so an angle can still be taken.
    Complex DampedResponse() const {
        constexpr double kDamping = 1e-6;
        return (numerator * std::conj(denominator) + Complex{kDamping, kDamping}) /
               (std::norm(denominator) + kDamping);
    }

    Complex numerator;
    Complex denominator;
};

Complex Rotation(double radians) {
    return {std::cos(radians), std::sin(radians)};
}

}  // namespace

IIRFilter::IIRFilter(unsigned order, const double* coeffs, unsigned sections)
    : order_(order), sections_(sections), coefficients_(SectionLength(order) * sections) {
    // Leaving here keeps state_ empty. Two sections of order 3 are rejected, while one section of
    // order 3 passes.
    if (order == 0 || sections == 0 || (sections > 1 && order != 2)) return;
    StoreCoefficients(coeffs);
    state_.emplace(order, coefficients_);
}

void IIRFilter::SetCoefficients(const double* coeffs, bool keepState) {
    if (!state_) return;
    // The check comes before the first write, so a refused set changes neither the stored
    // coefficients nor the state. Null skips it because it stands for the identity.
    if (coeffs != nullptr &&
        !std::all_of(coeffs, coeffs + coefficients_.size(), [](double c) { return std::isfinite(c); }))
        return;
    StoreCoefficients(coeffs);
    NormaliseCoefficients();
    state_->SetTaps(coefficients_);
    if (!keepState) state_->Clear();
}

void IIRFilter::Reset() {
    if (state_) state_->Clear();
}

void IIRFilter::Allocate(unsigned /*maxBlock*/) {}

double IIRFilter::ProcessSingle(double x) {
    if (!state_) return x;
    const double y = state_->Process(detail::AdmitSample(x));
    // Written as a negation so that NaN clears the history too. The result that failed is still
    // returned.
    if (!(std::abs(y) <= kLargestHistory)) state_->Clear();
    return y;
}

void IIRFilter::Process(unsigned n, const float* in, float* out) {
    // Input is admitted only when there is a state, which is why a rejected filter leaves `out`
    // untouched.
    if (state_) detail::ProcessAdmitted(*this, n, detail::AdmitIntoOutput({in, n}, out), out);
}

void detail::ProcessAdmitted(IIRFilter& filter, unsigned n, const float* in, float* out) {
    // Tested again because other processors call this directly, without going through Process().
    if (!filter.state_) return;
    const kivaccelerate::DenormalGuard guard;
    filter.state_->Process(n, in, out);
    if (!filter.state_->HistoryIsWithin(kLargestHistory)) filter.state_->Clear();
}

void IIRFilter::GetCoefficients(kivcore::utility::SmallBlockAllocator::vector<double>& out) const {
    if (out.size() == coefficients_.size()) GetCoefficients(out.data());
}

// `out` must have room for (2 * order + 2) * sections doubles.
void IIRFilter::GetCoefficients(double* out) const {
    std::ranges::copy(coefficients_, out);
}

// A rejected filter with at least one section has only zero coefficients, so this gives NaN, while
// the damped group delay gives 0.
float IIRFilter::GetMagnitudeResponse(float w) const {
    return GetMagnitudeResponse(w, coefficients_.data(), order_, sections_);
}

float IIRFilter::GetGroupDelay(float w) const {
    return GetGroupDelay(w, coefficients_.data(), order_, sections_);
}

float IIRFilter::GetMagnitudeResponse(float w, const double* coeffs, unsigned order, unsigned sections) {
    const Complex rotation = Rotation(w);
    double magnitude = 1;
    for (unsigned s = 0; s < sections; ++s)
        magnitude *= std::abs(SectionValue(coeffs, order, s, rotation).Response());
    return static_cast<float>(magnitude);
}

float IIRFilter::GetPhaseResponse(float w, const double* coeffs, unsigned order, unsigned sections) {
    const Complex rotation = Rotation(w);
    double phase = 0;
    // The angles are added without wrapping, so three sections of 2 radians read 6.
    for (unsigned s = 0; s < sections; ++s)
        phase += std::arg(SectionValue(coeffs, order, s, rotation).Response());
    return static_cast<float>(phase);
}

float IIRFilter::GetGroupDelay(float w, const double* coeffs, unsigned order, unsigned sections) {
    constexpr double kStepsPerRadian = 10000;
    const Complex here = Rotation(w);
    const Complex next = Rotation(w + 1 / kStepsPerRadian);
    double delay = 0;
    for (unsigned s = 0; s < sections; ++s) {
        // The angle of the ratio is the phase change over 1 / 10000 radian. Subtracting two
        // separate angles could jump by 2 pi where one of them wraps. A pure delay of one sample
        // turns by 0.0001, which scales back to 1.
        const Complex turn = detail::Quotient(SectionValue(coeffs, order, s, next).DampedResponse(),
                                              SectionValue(coeffs, order, s, here).DampedResponse());
        delay += kStepsPerRadian * std::arg(turn);
    }
    return static_cast<float>(delay);
}

void IIRFilter::StoreCoefficients(const double* coeffs) {
    if (coeffs == nullptr) return setIdentityCoeffs();
    kivaccelerate::utility::Copy(coefficients_.size(), coeffs, coefficients_.data());
}

void IIRFilter::setIdentityCoeffs() {
    for (unsigned s = 0; s < sections_; ++s)
        IdentityCoefficients(&coefficients_[s * SectionLength(order_)], order_);
}

void IIRFilter::NormaliseCoefficients() {
    const std::size_t length = SectionLength(order_);
    for (unsigned s = 0; s < sections_; ++s) {
        const std::span section{&coefficients_[s * length], length};
        // A copy, not a reference: the loop divides this element too, and would then divide the
        // rest by 1. The section 2, 0, 0, 2, -1, 0 becomes 1, 0, 0, 1, -0.5, 0.
        const double a0 = section[length / 2];
        if (a0 == 0) continue;
        for (double& value : section) value /= a0;
    }
}

}  // namespace dsp
