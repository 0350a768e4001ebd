#pragma once

#include <optional>

namespace kivcore {

/// A value that may be unset. As an argument, unset means that it was not given.
template <class T>
using checked_value = std::optional<T>;

}  // namespace kivcore
