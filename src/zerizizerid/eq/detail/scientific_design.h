#pragma once

#include <zerizizerid/eq/scientific_filter.h>

namespace dsp::scientificfilter {

/// Moves one analog prototype section to its band and into the z domain. It is detail::TransformSection()
/// with every argument passed by address: `num` and `den` hold `*degree` + 1 values, and `*status` receives a
/// detail::TransformStatus. `highEdge` is read only for the band types with two edges.
void AnalogToDigitalSection(double* num, double* den, const int* degree, const int* bandType,
                            const double* lowEdge, const double* highEdge, double* outNum, double* outDen,
                            double* work, int* status);

/// ScientificFilterDSP::dDesignFilter() in the precision `T`, without marking the store's precision.
template <class T>
unsigned short Design(ScientificFilterDSP::FilterData& data, ScientificFilterDSP::FiltStruct& store);

}  // namespace dsp::scientificfilter
