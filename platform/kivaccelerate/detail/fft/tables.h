#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/fft.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivaccelerate::detail {

inline constexpr std::size_t kColumnRadix = 4;
inline constexpr std::size_t kLongLeaf = 8;
inline constexpr std::size_t kShortLeaf = kLongLeaf / 2;

/// What the passes of a complex transform read, each table in the order of use. The transform sees its
/// points as a matrix of `rows` rows, each one vector wide.
///
/// Twiddles that differ from lane to lane are packed: a vector of real parts, then one of imaginary parts.
template <class T>
struct FFTTables {
    /// `points` and `lanes` are powers of two, with `points` >= `lanes`². The real domain adds what a
    /// real transform of twice as many samples needs.
    FFTTables(std::size_t points, std::size_t lanes, FFTDomain domain);

    std::size_t rows;

    /// The length that the column passes leave to the leaf pass.
    std::size_t leafRows;

    AlignedVector<T> laneTwiddles;

    /// A (real, imaginary) pair for each output of a butterfly but the first; longest pass first.
    AlignedVector<T> columnTwiddles;

    /// For each of the first rows of the result, the row at which its leaf starts.
    std::vector<std::uint32_t> leafStarts;

    AlignedVector<T> mirrorTwiddles;
};

}  // namespace kivaccelerate::detail
