#pragma once

#include <kivcore/export.h>

#include <vector>

namespace dsp::utils {

/// Sets bit i for each true entry i. Entries from 32 on are ignored.
ZERIZIZERID_API unsigned GetBitFieldFromMask(const std::vector<bool>& mask);

/// Replaces `mask` by `count` entries, entry i being bit i of `bits`. Entries from 32 on are false.
ZERIZIZERID_API void FillMaskFromBitField(int count, unsigned bits, std::vector<bool>& mask);

}  // namespace dsp::utils
