#include <zerizizerid/ambisonics/euler_angle.h>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace dsp::ambi {
namespace {

float ToRadians(float degrees) {
    return degrees * std::numbers::pi_v<float> / 180;
}

float ToDegrees(float radians) {
    return radians * 180 / std::numbers::pi_v<float>;
}

/// Beyond 2^14 radians (about 940,000 degrees) a float no longer resolves a tenth of a degree.
constexpr float kLargestUnwrapped = 1 << 14;

/// An angle too large to mean an orientation of its own is taken modulo a turn, so that the orientation
/// comes back from it as soon as from any other turn.
float Unwound(float radians) {
    if (std::abs(radians) <= kLargestUnwrapped) return radians;
    return static_cast<float>(std::remainder(double{radians}, 2 * std::numbers::pi));
}

}  // namespace

EulerAngle::EulerAngle(float initialPitch, float initialYaw, float initialRoll, Units initialUnits)
    : units(initialUnits), pitch(initialPitch), yaw(initialYaw), roll(initialRoll), unset(true) {}

EulerAngle::EulerAngle(const EulerAngle& other)
    : units(other.units), pitch(other.pitch), yaw(other.yaw), roll(other.roll), unset(false) {}

EulerAngle& EulerAngle::operator=(const EulerAngle& other) = default;

EulerAngle::~EulerAngle() = default;

float EulerAngle::getPitch(Units wanted) {
    setUnits(wanted);
    return pitch;
}

float EulerAngle::getYaw(Units wanted) {
    setUnits(wanted);
    return yaw;
}

float EulerAngle::getRoll(Units wanted) {
    setUnits(wanted);
    return roll;
}

void EulerAngle::setUnits(Units wanted) {
    if ((wanted == Radians) != (units == Radians))
        for (float* angle : {&pitch, &yaw, &roll})
            *angle = wanted == Radians ? ToRadians(*angle) : ToDegrees(*angle);
    units = wanted;
}

void EulerAngle::setZero(Units wanted) {
    *this = EulerAngle(0, 0, 0, wanted);
}

void EulerAngle::setAngle(const EulerAngle& target, float remaining) {
    setUnits(Radians);
    // A target that is not finite is no orientation, so it must not end the jump of an unset angle either:
    // otherwise the first real target after it would be crept toward from zero.
    bool taken = false;
    const auto approach = [&](float& angle, float given) {
        const float goal = Unwound(target.units == Radians ? given : ToRadians(given));
        const float next = unset ? goal : goal + remaining * (angle - goal);
        if (!std::isfinite(next)) return;
        angle = next;
        taken = true;
    };
    approach(pitch, target.pitch);
    approach(yaw, target.yaw);
    approach(roll, target.roll);
    if (taken) unset = false;
}

}  // namespace dsp::ambi
