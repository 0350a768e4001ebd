#pragma once

#include <zerizizerid/stretch/dezido/detail/stream/dezido_impl.h>
#include <zerizizerid/stretch/dezido/detail/stream/marker_list.h>

namespace dsp::stretch::dezido {

/// Serves one processing call of a host, by cutting its input into pieces for the stream's implementation.
/// DezidoEngine describes the two forms.
class PieceDriver {
public:
    /// Sizes the buffers that a new stream needs for this.
    static void Prepare(const DezidoImpl& impl, ProcessingInfo& info);

    PieceDriver(const DezidoImpl& impl, ProcessingInfo& info, MarkerList markers)
        : impl_(impl), info_(info), markers_(markers) {}

    bool Process(const InputRegion& in, const OutputRegion& out, unsigned& produced);
    bool ProcessBuffered(const InputRegion& in, unsigned& consumed, const OutputRegion& out,
                         unsigned& produced);

private:
    void Clear(const OutputRegion& out) const;
    InputRegion OrdinaryCopyOf(const InputRegion& piece);
    bool RunPiece(const InputRegion& piece, const OutputRegion& out, unsigned& produced);
    bool RefillStash(const InputRegion& piece);
    unsigned DrainStash(const OutputRegion& out);

    const DezidoImpl& impl_;
    ProcessingInfo& info_;
    MarkerList markers_;
};

}  // namespace dsp::stretch::dezido
