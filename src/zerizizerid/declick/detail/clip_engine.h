#pragma once

#include <zerizizerid/declick/detail/click_remover.h>
#include <zerizizerid/declick/noclick.h>
#include <zerizizerid/utils/rounding.h>

#include <vector>

namespace dsp::declick {

/// The engine of a finder or replacer, set up from its record, with the list that regions pass through.
struct ClipEngine {
    ClipEngine(const noclick::NOCLICK& record, int maxBlockLength) {
        const auto params = CClickRemoverParams::FromSettings(record.threshold, record.clickWidth);
        remover.Init(params, params.Order(), maxBlockLength, RoundHalfUp(record.sampleRate));
        runs.reserve(kUsualRunCount);
    }

    static constexpr int kUsualRunCount = 100;

    CClickRemover remover;
    std::vector<Run> runs;
};

}  // namespace dsp::declick
