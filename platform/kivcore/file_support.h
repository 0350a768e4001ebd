#pragma once

#include <kivcore/export.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace kivcore::filesupport {

/// The path of a directory, which need not exist.
class Dir {
public:
    explicit Dir(std::filesystem::path path) : path_(std::move(path)) {}

    /// The system's directory for temporary files. Throws std::filesystem::filesystem_error when
    /// there is none.
    static Dir TempDir() { return Dir(std::filesystem::temp_directory_path()); }

    const std::filesystem::path& GetPath() const { return path_; }

private:
    std::filesystem::path path_;
};

/// The path of a file, which need not exist.
class ZERIZIZERID_API File {
public:
    File(const Dir& dir, std::u16string_view name) : path_(dir.GetPath() / name) {}

    /// The whole path in the narrow encoding that fopen() and the file streams take: on Windows, the
    /// process's code page.
    std::string FullPathMultiByte() const;

private:
    std::filesystem::path path_;
};

}  // namespace kivcore::filesupport
