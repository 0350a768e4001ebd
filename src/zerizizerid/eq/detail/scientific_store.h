#pragma once

#include <zerizizerid/eq/scientific_filter.h>

#include <complex>
#include <cstddef>

/// @file
/// Running and evaluating a designed store. The direct form is a cascade of one section.

namespace dsp::scientificfilter {

using FiltStruct = ScientificFilterDSP::FiltStruct;

void ClearHistories(FiltStruct& store);

/// Filters `gain` times `in`, which may be `out`. If any section overflows, the block is zeros and the
/// history is cleared: a filter that has blown up would otherwise stay so until it is designed again.
void FilterBlock(FiltStruct& store, double gain, const float* in, float* out, std::size_t frames);

/// The response at `fraction` of the sample rate.
std::complex<double> StoreResponse(const FiltStruct& store, double fraction);

}  // namespace dsp::scientificfilter
