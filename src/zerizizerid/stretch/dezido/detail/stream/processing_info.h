#pragma once

#include <zerizizerid/framework/data_tail.h>

namespace dsp::stretch::dezido {

/// The part of a stream's state that both kinds share, and that the engine itself works on.
struct ProcessingInfo {
    ProcessingInfo(const ProcessingInfo&) = delete;
    ProcessingInfo& operator=(const ProcessingInfo&) = delete;
    virtual ~ProcessingInfo() = default;

    const bool isTimeDomain;
    const unsigned channelCount;

    /// Whether the last call was a buffered one, and if so whether it saw the end.
    bool bufferedMode = false;
    bool bufferedFinished = false;

    /// What buffered calls have produced and not yet delivered.
    DataTail outputStash;

    /// A piece of each: the input of a flush, and the current input with its bad samples (see
    /// dsp::detail::OrdinaryInput) as silence.
    DataTail silence;
    DataTail ordinaryInput;

protected:
    ProcessingInfo(bool timeDomain, int channels)
        : isTimeDomain(timeDomain), channelCount(static_cast<unsigned>(channels)) {}
};

}  // namespace dsp::stretch::dezido
