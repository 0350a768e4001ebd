#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace dsp::denoise {

/// Takes the settings `fields` of a record that the host edits in place into `taken`, and puts the value
/// last taken back in place of a NaN or an infinity, so that the record says what is in force.
template <class Record, class Value, std::size_t kCount>
void KeepFiniteSettings(Record& record, const std::array<Value Record::*, kCount>& fields,
                        std::array<Value, kCount>& taken) {
    for (std::size_t i = 0; i < kCount; ++i) {
        Value& value = record.*fields[i];
        if (std::isfinite(value))
            taken[i] = value;
        else
            value = taken[i];
    }
}

}  // namespace dsp::denoise
