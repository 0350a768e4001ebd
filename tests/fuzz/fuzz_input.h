#pragma once

/// @file
/// The fuzzer's bytes, taken as the choices of a host. Past the end every choice is 0, so that any input,
/// however short, describes a whole run.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace dsp::test {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

    bool Empty() const { return bytes_.empty(); }
    std::size_t Left() const { return bytes_.size(); }

    std::uint8_t Byte() {
        if (bytes_.empty()) return 0;
        const std::uint8_t byte = bytes_.front();
        bytes_ = bytes_.subspan(1);
        return byte;
    }

    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }

    std::uint32_t Long() { return Word() | static_cast<std::uint32_t>(Word()) << 16; }

    /// One of `count` choices; `count` must be at least 1.
    std::size_t Choice(std::size_t count) { return Word() % count; }

    /// From 0 to 1, both included, so that the bounds of a range come up often.
    double Unit() { return Byte() / 255.0; }

    template <class T>
    T Raw() {
        T value{};
        const std::size_t taken = std::min(sizeof(T), bytes_.size());
        std::memcpy(&value, bytes_.data(), taken);
        bytes_ = bytes_.subspan(taken);
        return value;
    }

    /// Up to `count` bytes.
    std::vector<std::uint8_t> Take(std::size_t count) {
        const std::span taken = bytes_.first(std::min(count, bytes_.size()));
        bytes_ = bytes_.subspan(taken.size());
        return {taken.begin(), taken.end()};
    }

    std::vector<std::uint8_t> Rest() { return Take(bytes_.size()); }

    /// The bytes before the first newline among the next `most`, which it takes with the newline. Without
    /// one it takes nothing and gives "".
    std::string Line(std::size_t most = 64) {
        const std::span head = bytes_.first(std::min(most, bytes_.size()));
        const auto newline = std::ranges::find(head, '\n');
        if (newline == head.end()) return {};
        std::string line(head.begin(), newline);
        bytes_ = bytes_.subspan(line.size() + 1);
        return line;
    }

private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace dsp::test
