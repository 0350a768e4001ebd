#pragma once

#include <zerizizerid/stretch/dezido/detail/stream/marker_list.h>
#include <zerizizerid/stretch/dezido/detail/stream/processing_info.h>

namespace dsp::stretch::dezido {

/// Serves one processing call of a host, by cutting its input into pieces for the stream.
/// DezidoEngine describes the two forms.
class PieceDriver {
public:
    /// Sizes the buffers that a new stream needs for this.
    static void Prepare(ProcessingInfo& info);

    PieceDriver(ProcessingInfo& info, MarkerList markers) : info_(info), markers_(markers) {}

    bool Process(const InputRegion& in, const OutputRegion& out, unsigned& produced);
    bool ProcessBuffered(const InputRegion& in, unsigned& consumed, const OutputRegion& out,
                         unsigned& produced);

private:
    void Clear(const OutputRegion& out) const;
    InputRegion OrdinaryCopyOf(const InputRegion& piece);
    bool RunPiece(const InputRegion& piece, const OutputRegion& out, unsigned& produced);
    bool RefillStash(const InputRegion& piece);
    unsigned DrainStash(const OutputRegion& out);

    ProcessingInfo& info_;
    MarkerList markers_;
};

}  // namespace dsp::stretch::dezido
