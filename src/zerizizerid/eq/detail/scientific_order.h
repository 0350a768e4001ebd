#pragma once

#include <zerizizerid/eq/scientific_filter.h>
#include <zerizizerid/filters/internal/section_transform.h>

#include <optional>

namespace dsp::scientificfilter {

using FilterData = ScientificFilterDSP::FilterData;

/// The band type and the passband edges that `data` asks for.
detail::Band PassbandOf(const FilterData& data);

/// What the prototypes need to know. Each family reads only its own fields.
template <class T>
struct OrderChoice {
    int order = 0;
    T epsilon = 0;      ///< The Chebyshev ripple factor.
    T selectivity = 0;  ///< The stopband edge on the prototype's frequency axis.
    T attenuation = 0;  ///< Of the stopband, as a ratio of amplitudes.
};

/// Settles the order of a known family in the precision `T`, and writes it and the ripples back to `data`.
/// Empty for a Chebyshev filter with an unknown order mode.
template <class T>
std::optional<OrderChoice<T>> ChooseOrder(FilterData& data);

}  // namespace dsp::scientificfilter
