#include <zerizizerid/stretch/dezido/detail/stream/piece_driver.h>

#include <kivaccelerate/copy.h>
#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/ordinary_samples.h>

#include <algorithm>
#include <cassert>

namespace dsp::stretch::dezido {
namespace {

namespace vec = kivaccelerate::utility;

InputRegion PieceAt(const InputRegion& in, unsigned start) {
    InputRegion piece{in.channels, in.offset + start, std::min(in.frames - start, kPieceFrames)};
    if (in.end && *in.end >= start && *in.end - start <= kPieceFrames) piece.end = *in.end - start;
    return piece;
}

}  // namespace

void PieceDriver::Prepare(ProcessingInfo& info) {
    const auto channels = static_cast<int>(info.channelCount);
    const auto stashFrames = static_cast<int>(info.GetOutputFrameEstimate(kPieceFrames, kMaxStretch));
    info.outputStash.SetMode(channels, 0, stashFrames);
    info.silence.SetMode(channels, 0, kPieceFrames);
    info.ordinaryInput.SetMode(channels, 0, kPieceFrames);
}

bool PieceDriver::Process(const InputRegion& in, const OutputRegion& out, unsigned& produced) {
    assert(out.channels || !info_.isTimeDomain);
    const kivaccelerate::DenormalGuard guard;
    if (out.channels) Clear(out);
    info_.bufferedMode = false;

    // Once a piece has failed, the output of the call is lost; the pieces after it still take their input,
    // with no room, so that the stream goes on as though the call had been served.
    unsigned total = 0;
    bool fitted = true;
    for (unsigned start = 0; start < in.frames;) {
        const InputRegion piece = PieceAt(in, start);
        unsigned frames = 0;
        fitted = RunPiece(piece, out.After(fitted ? total : out.room), frames) && fitted;
        total += frames;
        start += piece.frames;
        if (info_.finished) break;
    }
    if (fitted) produced = total;
    return fitted;
}

bool PieceDriver::ProcessBuffered(const InputRegion& in, unsigned& consumed, const OutputRegion& out,
                                  unsigned& produced) {
    assert(out.channels);
    const kivaccelerate::DenormalGuard guard;
    Clear(out);
    info_.bufferedMode = true;

    consumed = 0;
    produced = DrainStash(out);
    while (produced < out.room && !info_.finished) {
        if (consumed < in.frames) {
            InputRegion piece = PieceAt(in, consumed);
            if (piece.end && *piece.end > piece.frames) piece.end.reset();
            if (!RefillStash(piece)) return false;
            consumed += piece.frames;
        } else if (!in.end || !RefillStash({info_.silence, 0, kPieceFrames, 0})) {
            return false;
        }
        produced += DrainStash(out.After(produced));
    }
    info_.bufferedFinished = produced < out.room;
    return true;
}

void PieceDriver::Clear(const OutputRegion& out) const {
    for (unsigned c = 0; c < info_.channelCount; ++c) vec::Zero(out.room, out.channels[c] + out.offset);
}

/// A single bad sample would stay for good in the analysers' smoothed states.
InputRegion PieceDriver::OrdinaryCopyOf(const InputRegion& piece) {
    for (unsigned c = 0; c < info_.channelCount; ++c)
        vec::CopyOrdinary(piece.frames, piece.channels[c] + piece.offset,
                          info_.ordinaryInput.GetChannel(c).data());
    return {info_.ordinaryInput, 0, piece.frames, piece.end};
}

bool PieceDriver::RunPiece(const InputRegion& piece, const OutputRegion& out, unsigned& produced) {
    return info_.ProcessBlock(OrdinaryCopyOf(piece), out, produced, markers_.FreeRecords());
}

bool PieceDriver::RefillStash(const InputRegion& piece) {
    DataTail& stash = info_.outputStash;
    assert(stash.GetTotal() == 0);
    unsigned frames = 0;
    if (!RunPiece(piece, {.channels = stash, .offset = 0, .room = stash.GetTotalSize(), .mayDefer = true},
                  frames))
        return false;
    stash.SetTotal(frames);
    return true;
}

unsigned PieceDriver::DrainStash(const OutputRegion& out) {
    DataTail& stash = info_.outputStash;
    const unsigned frames = std::min(stash.GetTotal(), out.room);
    for (unsigned c = 0; c < info_.channelCount; ++c)
        vec::Copy(frames, stash.GetChannel(c).data(), out.channels[c] + out.offset);
    stash.ShiftAll(frames);
    return frames;
}

}  // namespace dsp::stretch::dezido
