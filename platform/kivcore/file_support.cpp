#include <kivcore/file_support.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace kivcore::filesupport {

std::string File::FullPathMultiByte() const {
#if defined(_WIN32)
    // MinGW's path::string() gives UTF-8, which the C runtime would read as text of the code page.
    const std::wstring& wide = path_.native();
    const auto narrowInto = [&wide](char* out, int capacity) {
        return WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), out, capacity,
                                   nullptr, nullptr);
    };
    const int length = narrowInto(nullptr, 0);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    narrowInto(narrow.data(), length);
    return narrow;
#else
    return path_.string();
#endif
}

}  // namespace kivcore::filesupport
