#pragma once

/// @file
/// The storage behind SetParameter(index, value), GetParameter(index) and GetBounds(index, ...).
///
///     enum Index { kGainDb, kBands, kBypass, kCount };
///     constexpr ParameterTable<kCount> kTable{{
///         {-48, 48, 0},
///         {1, 8, 4, ParameterKind::kDiscrete},
///         {0, 1, 0, ParameterKind::kSwitch},
///     }};
///
///     void Effect::SetParameter(int index, float value) { dirty_ |= parameters_.Set(index, value); }

#include <kivcore/value_range.h>
#include <zerizizerid/utils/param_utils.h>
#include <zerizizerid/utils/rounding.h>

#include <array>
#include <cassert>
#include <cstddef>
#include <utility>

namespace dsp {

enum class ParameterKind {
    kContinuous,
    kDiscrete,  ///< A whole number, rounded half up.
    kSwitch,    ///< 1 from 0.5 up, else 0.
};

/// One row of an effect's parameter table.
struct ParameterInfo {
    float min = 0;
    float max = 0;
    float defaultValue = 0;
    ParameterKind kind = ParameterKind::kContinuous;

    /// `value` when it lies within the bounds, and their midpoint when it does not or is NaN.
    constexpr float OrMidpoint(float value) const {
        const kivcore::value_range<float> bounds{min, max};
        return bounds.Contains(value) ? value : bounds.Midpoint();
    }

    /// `value` rounded as the kind asks, whatever the bounds.
    float Quantize(float value) const {
        if (kind == ParameterKind::kSwitch) return ParamUtils::IsTrue(value) ? 1.0f : 0.0f;
        return kind == ParameterKind::kDiscrete ? ParamUtils::Discretize(value) : value;
    }
};

template <std::size_t Count>
using ParameterTable = std::array<ParameterInfo, Count>;

/// The values and bounds of one effect's parameters. Never allocates.
///
/// The operations that serve the host take any index and ignore one outside the table. Those that
/// serve the effect itself assert that it is valid.
template <std::size_t Count>
class IndexedParameters {
public:
    /// Every parameter starts at its default.
    constexpr explicit IndexedParameters(const ParameterTable<Count>& table) : table_(table) {
        for (std::size_t i = 0; i < Count; ++i) values_[i] = table[i].defaultValue;
    }

    static constexpr bool IsValid(int index) { return index >= 0 && std::cmp_less(index, Count); }

    /// Stores `value`, or the midpoint of the bounds when it lies outside them, rounded as its kind
    /// asks. Returns whether the stored value changed.
    bool Set(int index, float value) {
        return IsValid(index) && Store(index, Info(index).Quantize(Info(index).OrMidpoint(value)));
    }

    /// Stores `value` as it is, for effects whose bounds are only advice. Returns whether the stored
    /// value changed.
    constexpr bool Store(int index, float value) {
        return IsValid(index) && std::exchange((*this)[index], value) != value;
    }

    /// 0 for an index outside the table.
    constexpr float Get(int index) const { return IsValid(index) ? (*this)[index] : 0.0f; }

    /// Leaves `min` and `max` untouched for an index outside the table.
    constexpr void GetBounds(int index, float& min, float& max) const {
        if (!IsValid(index)) return;
        min = Info(index).min;
        max = Info(index).max;
    }

    /// The stored value stays, even when it lies outside the new bounds.
    constexpr void SetBounds(int index, float min, float max) {
        if (!IsValid(index)) return;
        table_[Slot(index)].min = min;
        table_[Slot(index)].max = max;
    }

    constexpr float operator[](int index) const { return values_[Slot(index)]; }
    constexpr float& operator[](int index) { return values_[Slot(index)]; }
    constexpr const ParameterInfo& Info(int index) const { return table_[Slot(index)]; }

    /// The value read as a switch.
    constexpr bool IsOn(int index) const { return ParamUtils::IsTrue((*this)[index]); }

    /// The value read as a whole number, rounded half up.
    int AsInt(int index) const { return SaturatingCast(ParamUtils::Discretize((*this)[index])); }

private:
    static constexpr std::size_t Slot(int index) {
        assert(IsValid(index));
        return static_cast<std::size_t>(index);
    }

    ParameterTable<Count> table_;
    std::array<float, Count> values_{};
};

}  // namespace dsp
