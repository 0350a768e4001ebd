#include <zerizizerid/filters/detail/state_variable_form.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace dsp::detail {
namespace {

/// The section as H(z) = b0 + (residue1 z + residue0) / (z^2 + a1 z + a2).
struct Terms {
    Terms(double b0, double b1, double b2, double linear, double constant)
        : a1(linear),
          a2(constant),
          residue1(b1 - a1 * b0),
          residue0(b2 - a2 * b0),
          meanPoleSquared((a1 / 2) * (a1 / 2)),
          stability((1 - a2) * ((1 + a2) * (1 + a2) - a1 * a1)) {}

    /// What A12 A21 must be for the poles to come out right.
    double Coupling() const { return meanPoleSquared - a2; }
    bool HasComplexPoles() const { return a1 * a1 - 4 * a2 < 0; }

    double a1, a2;
    double residue1, residue0;
    double meanPoleSquared;
    double stability;  ///< Falls to 0 as a pole reaches the unit circle.
};

/// The values that are free to scale the two states.
struct Realisation {
    double A12, A21, B1, B2, C1, C2;
};

template <typename T>
double Root(double value) {
    return static_cast<T>(std::sqrt(value));
}

/// Any non-zero scale realises the section, so 1 stands in where the ideal one does not exist.
template <typename T>
double UsableScale(double squared) {
    const double scale = Root<T>(squared);
    return scale > 0 && std::isfinite(scale) ? scale : 1;
}

/// Valid for any poles, and well scaled for real ones.
template <typename T>
Realisation SingleInputRealisation(const Terms& terms) {
    const auto& [a1, a2, residue1, residue0, meanPoleSquared, stability] = terms;
    const double transfer = UsableScale<T>(1 + (a2 - 3) * meanPoleSquared / (1 + a2));
    const double input = UsableScale<T>(stability / ((1 + a2) * (1 + meanPoleSquared) - a1 * a1));
    return {.A12 = transfer,
            .A21 = terms.Coupling() / transfer,
            .B1 = 0,
            .B2 = input,
            .C1 = (-(a1 / 2) * residue1 + residue0) / (transfer * input),
            .C2 = residue1 / input};
}

template <typename T>
bool IsFinite(const Realisation& r) {
    return std::ranges::all_of(std::initializer_list<double>{r.A12, r.A21, r.B1, r.B2, r.C1, r.C2},
                               [](double value) { return std::isfinite(static_cast<T>(value)); });
}

/// The realisation of least rounding noise, where complex poles allow it.
template <typename T>
std::optional<Realisation> BalancedRealisation(const Terms& terms) {
    if (!terms.HasComplexPoles()) return std::nullopt;
    const double a1 = terms.a1, a2 = terms.a2, residue1 = terms.residue1;
    const double residueRatio = terms.residue0 / residue1;
    // Never rounded to float: near a quarter of the rate the ratio is huge, and the two all but cancel.
    const double spread = std::sqrt((residueRatio - a1) * residueRatio + a2);
    const auto inputPower = [&](double zero) {
        return -terms.stability / (zero * (2 * a1) - (zero * zero + 1) * (1 + a2));
    };
    const double power1 = inputPower(residueRatio - spread);
    const double power2 = inputPower(residueRatio + spread);
    if (power1 < 0 || power2 < 0) return std::nullopt;

    const double input1 = Root<T>(power1), input2 = Root<T>(power2);
    const double output1 = residue1 / (2 * input1), output2 = residue1 / (2 * input2);
    const double forward = Root<T>((power2 - 1 + a2) * terms.Coupling() / (power1 - 1 + a2));
    const double backward = terms.Coupling() / forward;
    const Realisation result = residue1 >= 0
                                   ? Realisation{backward, forward, input1, input2, output1, output2}
                                   : Realisation{-forward, -backward, -input2, input1, -output2, output1};
    return IsFinite<T>(result) ? std::optional{result} : std::nullopt;
}

}  // namespace

template <typename T>
void DeriveStateVariableForm(SectionCoefficients<T>& section) {
    const Terms terms(section.b0, section.b1, section.b2, section.a1, section.a2);
    const Realisation realisation = BalancedRealisation<T>(terms).value_or(SingleInputRealisation<T>(terms));
    section.A11 = section.A22 = -section.a1 / 2;
    section.A12 = static_cast<T>(realisation.A12);
    section.A21 = static_cast<T>(realisation.A21);
    section.B1 = static_cast<T>(realisation.B1);
    section.B2 = static_cast<T>(realisation.B2);
    section.C1 = static_cast<T>(realisation.C1);
    section.C2 = static_cast<T>(realisation.C2);
    section.D = section.b0;
}

template void DeriveStateVariableForm(SectionCoefficients<float>&);
template void DeriveStateVariableForm(SectionCoefficients<double>&);

}  // namespace dsp::detail
