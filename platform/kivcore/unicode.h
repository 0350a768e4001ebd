#pragma once

#include <string>
#include <string_view>

namespace kivcore::utility {

/// Widens 7-bit text to UTF-16.
inline std::u16string AsciiToUTF16(std::string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace kivcore::utility
