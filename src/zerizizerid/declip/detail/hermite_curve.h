#pragma once

namespace dsp::noclip {

/// The slopes at the two ends of a curve, for a parameter that runs from 0 to 1.
struct EndSlopes {
    double start;
    double end;
};

/// The cubic with given values and slopes at 0 and 1.
class HermiteCurve {
public:
    HermiteCurve(double from, double to, EndSlopes slopes)
        : constant_(from),
          linear_(slopes.start),
          quadratic_(-3 * (from - to) - 2 * slopes.start - slopes.end),
          cubic_(2 * (from - to) + slopes.start + slopes.end) {}

    double At(double t) const { return ((cubic_ * t + quadratic_) * t + linear_) * t + constant_; }

private:
    double constant_, linear_, quadratic_, cubic_;
};

}  // namespace dsp::noclip
