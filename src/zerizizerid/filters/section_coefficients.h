#pragma once

namespace dsp {

/// One filter section in both of its forms. A new set passes its input unchanged.
template <typename T>
struct SectionCoefficients {
    /// Direct form: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
    T b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    /// State-variable form: y = C s + D x, and the next state is A s + B x.
    T A11 = 0, A12 = 0, A21 = 0, A22 = 0, B1 = 0, B2 = 0, C1 = 0, C2 = 0, D = 1;
};

/// The history of a filter section.
template <typename T>
class FilterState {
public:
    FilterState() = default;
    FilterState(const FilterState&) = default;
    FilterState& operator=(const FilterState&) = default;
    virtual ~FilterState() = default;

    virtual void Clear() { x1 = x2 = y1 = y2 = 0; }

    /// The last inputs and outputs. The state-variable form keeps its two states in x1 and x2.
    T x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

/// The responses that a section can be designed for.
enum class SectionShape { kHighShelf, kLowShelf, kHighShelf2, kLowShelf2, kPeaking, kNotch };

constexpr bool IsFirstOrder(SectionShape shape) {
    return shape == SectionShape::kHighShelf || shape == SectionShape::kLowShelf;
}

}  // namespace dsp
