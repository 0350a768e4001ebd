#pragma once

#include <concepts>

namespace kivcore::utility {

/// Converts between a level and the position of a fader whose scale is linear in decibels.
///
/// Neither direction clamps: a level beyond the fader's travel gives a position outside 0 to 1, and
/// comes back unchanged.
template <std::floating_point T>
class FaderTranslator {
public:
    /// 0 dB sits at `unityPosition`, and position 0 is `rangeDb` below it. Both are positive.
    constexpr FaderTranslator(T unityPosition, T rangeDb)
        : unityPosition_(unityPosition), dbPerTravel_(rangeDb / unityPosition) {}

    constexpr T GetNormalizedValue(T levelDb) const { return unityPosition_ + levelDb / dbPerTravel_; }
    constexpr T GetDecibelValue(T position) const { return (position - unityPosition_) * dbPerTravel_; }

private:
    T unityPosition_;
    T dbPerTravel_;
};

}  // namespace kivcore::utility
