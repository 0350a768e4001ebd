#pragma once

#include <kivaccelerate/aligned_vector.h>

#include <cstdint>
#include <span>
#include <vector>

namespace dsp::detail {

/// The number of taps of an interpolation prototype that is `wanted` (truncated) long, made odd.
/// Throws std::length_error beyond what a window can hold.
std::size_t PrototypeLength(double wanted);

/// Gives a sinc the Kaiser window that all interpolation prototypes share.
void WindowPrototype(std::span<float> prototype);

/// A windowed sinc with `phases` taps from one zero crossing to the next, and `width` crossings on each side.
/// Its gain is for the caller to normalise.
std::vector<float> SincPrototype(int phases, float width);

/// An oversampled kernel cut into one short row of taps per fractional position, and the reading of periodic
/// signals through it.
class PolyphaseTable {
public:
    /// Cuts a prototype of odd length, of which `phases` taps span one input sample, into phases + 1 rows.
    /// The last row is the first one, a sample later.
    void Slice(std::span<const float> prototype, int phases, float gain);

    /// The length of the row for whole positions; 0 before the first Slice().
    int FirstRowLength() const { return rows_.empty() ? 0 : static_cast<int>(rows_.front().length); }

    /// out[c][outIndex] = the value at `position` of in[c], which is one period of `length` samples.
    void Read(std::span<const float* const> in, std::size_t length, double position, float* const* out,
              std::size_t outIndex) const;

    /// Read() for `count` outputs that lie `step` input samples apart.
    void ReadRun(std::span<const float* const> in, std::size_t length, double position, double step,
                 float* const* out, std::size_t outIndex, std::size_t count) const;

private:
    struct Row {
        std::int32_t lookBack;  ///< How many input samples before the whole position the row starts.
        std::uint32_t length;
    };

    int phases_ = 0;
    std::size_t rowStride_ = 0;
    std::vector<Row> rows_;
    kivaccelerate::AlignedVector<float> taps_;
};

/// Fills `run` from `period`, starting at index `first` and wrapping in either direction as often as needed.
/// An empty period gives silence.
void CopyPeriodic(std::span<const float> period, std::int64_t first, std::span<float> run);

}  // namespace dsp::detail
