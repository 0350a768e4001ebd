/*
 * Feeds a look-ahead limiter from an ordinary stream through a window that keeps the last
 * look-ahead frames between calls. Process() cuts the block into pieces that fit the window, and
 * each piece is appended, limited and shifted out before the next one is read.
 */
#include <zerizizerid/dynamics/detail/look_ahead_streamer.h>

#include <zerizizerid/dynamics/simple_pdr_limiter.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/detail/pieces.h>

#include <algorithm>

namespace dsp {

void LookAheadStreamer::SetMode(int numChannels, int sampleRate, int maxBlockSize) {
    const int pieceFrames = detail::PieceRoom(maxBlockSize);
    inner_->SetMode(numChannels, sampleRate, pieceFrames);
    // The inner processor may refuse a format. Returning before anything here has changed keeps
    // this object on its old one.
    const bool taken = inner_->GetNumChannels() == numChannels && inner_->GetSamplingRate() == sampleRate &&
                       inner_->GetMaxBlockSize() == pieceFrames;
    if (!taken) return;
    AudioProcessor::SetMode(numChannels, sampleRate, pieceFrames);
    SetSystemDelay(inner_->GetSystemDelay() + inner_->GetLookAhead());
    // The inner look-ahead is read after its SetMode(), since it may depend on the format.
    window_.SetTailMode(numChannels, sampleRate, pieceFrames, inner_->GetLookAhead(), true);
    pieceOut_.resize(static_cast<std::size_t>(std::max(numChannels, 0)));
    Reset();
}

void LookAheadStreamer::Process(const float* const* in, int numFrames, float* const* out) {
    if (numFrames < 0) return;
    // The window holds one maximum block behind the look-ahead, so a longer one is taken in pieces rather
    // than growing it, which would lose the audio on its way.
    detail::ForEachPiece(static_cast<unsigned>(numFrames), static_cast<unsigned>(GetMaxBlockSize()),
                         [&](unsigned first, unsigned frames) { ProcessPiece(in, first, frames, out); });
}

void LookAheadStreamer::ProcessPiece(const float* const* in, unsigned first, unsigned frames,
                                     float* const* out) {
    // The input is copied before the output is written, which is what lets `out` be `in`.
    detail::AppendAdmitted(window_, in, frames, static_cast<int>(first));
    for (std::size_t c = 0; c < pieceOut_.size(); ++c) pieceOut_[c] = out[c] + first;
    detail::ProcessAdmitted(*inner_, window_, static_cast<int>(frames), pieceOut_.data());
    // With a look-ahead of 100 and a piece of 64, the limiter sees 164 frames and writes the first
    // 64; the other 100 stay to lead the next window.
    window_.Shift(static_cast<int>(frames));
}

void LookAheadStreamer::Reset() {
    inner_->Reset();
    window_.Reset();
}

void LookAheadStreamer::ChangeBufferSize(int maxBlockSize) {
    AudioProcessor::ChangeBufferSize(maxBlockSize);
    inner_->ChangeBufferSize(GetMaxBlockSize());
}

}  // namespace dsp
