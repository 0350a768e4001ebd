#pragma once

#include <kivcore/export.h>

#include <cstdint>

namespace dsp::ambi {

/// An orientation. Applied to a direction, yaw acts first, then pitch, then roll, each about a fixed axis.
/// Positive yaw turns the front to the left, positive pitch turns it down, and positive roll turns the
/// left up. Angles are never wrapped, but for a target beyond 2^14 radians (about 940,000 degrees), which
/// setAngle() takes modulo a turn.
class ZERIZIZERID_API EulerAngle {
public:
    /// Any other value acts as Degrees.
    enum Units : std::int32_t { Degrees = 0, Radians = 1 };

    /// Note the order: pitch comes before yaw.
    EulerAngle(float initialPitch = 0, float initialYaw = 0, float initialRoll = 0,
               Units initialUnits = Degrees);

    /// A copy counts as set even when `other` is not, whereas assignment copies that state too.
    EulerAngle(const EulerAngle& other);
    EulerAngle& operator=(const EulerAngle& other);
    ~EulerAngle();

    /// Each getter first converts the whole object, as setUnits() does.
    float getPitch(Units wanted);
    float getYaw(Units wanted);
    float getRoll(Units wanted);

    /// Converts all three angles in place.
    void setUnits(Units wanted);

    /// Three zeros, and unset.
    void setZero(Units wanted);

    /// Moves toward `target` and leaves the object in radians. The share `remaining` of the distance
    /// survives: 0 jumps and 1 stays. An unset object jumps whatever it is. An angle whose target is not
    /// finite stays where it was, and the object stays unset until some angle has taken a finite value.
    void setAngle(const EulerAngle& target, float remaining);

private:
    Units units;
    float pitch;
    float yaw;
    float roll;
    bool unset;
};

}  // namespace dsp::ambi
