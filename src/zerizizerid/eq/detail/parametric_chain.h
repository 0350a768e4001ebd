#pragma once

#include <zerizizerid/eq/detail/parametric_settings.h>
#include <zerizizerid/filters/desk_filter.h>
#include <zerizizerid/filters/filter_section_kinds.h>
#include <zerizizerid/filters/iir_cascade.h>

#include <array>

namespace dsp::detail {

/// The filters of one channel of Parametric.
class ParametricChain {
public:
    ParametricChain();

    /// Redesigns the filters whose parameters are flagged as changed.
    void Update(const ParametricSettings& settings);
    void TerminateRamps();

    /// The shelves and the bells, without the cuts. The caller flushes denormals.
    float ProcessSections(float sample);

    void ProcessBlock(const ParametricSettings& settings, float* samples, int count);
    float Response(const ParametricSettings& settings, float hz);

private:
    template <class Visitor>
    void ForEachSection(Visitor visit);

    IIRCascade highPass_{};
    IIRCascade lowPass_{};
    fDeskFilter lowShelf_;
    fDeskFilter highShelf_;
    std::array<dPARA, Parametric::kBands> bells_;
};

}  // namespace dsp::detail
