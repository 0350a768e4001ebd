/*
 * Converts between a vector of flags and an unsigned integer, with entry 0 in the lowest bit:
 * true, false, true gives 5.
 */
#include <zerizizerid/utils/bit_field.h>

#include <algorithm>
#include <cstddef>

namespace dsp::utils {
namespace {

// Keeps the shifts below 32, since shifting a 32-bit value further is undefined.
std::size_t EntriesWithABit(const std::vector<bool>& mask) {
    return std::min<std::size_t>(mask.size(), 32);
}

}  // namespace

unsigned GetBitFieldFromMask(const std::vector<bool>& mask) {
    unsigned bits = 0;
    for (std::size_t i = 0; i < EntriesWithABit(mask); ++i)
        if (mask[i]) bits |= 1u << i;
    return bits;
}

void FillMaskFromBitField(int count, unsigned bits, std::vector<bool>& mask) {
    // A negative count gives an empty mask.
    mask = std::vector<bool>(static_cast<std::size_t>(std::max(count, 0)));
    for (std::size_t i = 0; i < EntriesWithABit(mask); ++i) mask[i] = ((bits >> i) & 1u) != 0;
}

}  // namespace dsp::utils
