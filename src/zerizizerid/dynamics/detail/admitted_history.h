#pragma once

#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <cstddef>

namespace dsp::detail {

/// DataTail::Append(), after which the bad samples among those appended are 0. A processor whose own store
/// holds its input thus keeps them out of its state without a copy of its own.
inline void AppendAdmitted(DataTail& store, const float* const* in, unsigned frames, int inOffset) {
    const unsigned end = store.GetTotal();
    store.Append(in, frames, inOffset);
    for (int c = 0; c < store.GetNumChannels(); ++c)
        SilenceBadSamples({store.GetPointer()[c] + end, std::size_t{frames}});
}

}  // namespace dsp::detail
