#pragma once

#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>
#include <zerizizerid/stretch/dezido/detail/onset/bark_spectrum.h>
#include <zerizizerid/stretch/dezido/detail/stream/piece.h>

namespace dsp::stretch::dezido {

/// Holds a stream's input back until the onsets around it are known. Only Init() allocates.
class LookAhead {
public:
    /// Holds back what `onsets` needs to be certain, and `reach` frames more.
    void Init(int channels, const BarkSpectrum& onsets, int reach) {
        const auto detection = static_cast<float>(onsets.GetFftSize() + kDetectionHops * onsets.GetHopSize());
        length_ =
            static_cast<unsigned>(RoundToInt32(detection + kPickingSeconds * onsets.GetSampleRate()) + reach);
        ring_.SetMode(channels, 0, static_cast<int>(length_ + kPieceFrames));
        released_.SetMode(channels, 0, kPieceFrames);
    }

    /// In frames; 0 before Init().
    unsigned GetLength() const { return length_; }

    /// Takes a piece, and gives the frames that it pushes out: none at first. They last until the next call.
    InputRegion Push(const InputRegion& piece) {
        ring_.AppendCircular(piece.channels, piece.frames, static_cast<int>(piece.offset));
        const unsigned held = held_ + piece.frames;
        held_ = std::min(held, length_);
        const unsigned frames = held - held_;
        if (frames > 0)
            ring_.ExtractCircular(released_, frames, -static_cast<int>(held), 0, DataTail::kAllChannels);
        return {released_, 0, frames};
    }

private:
    static constexpr int kDetectionHops = 10;
    static constexpr float kPickingSeconds = 0.5f;

    unsigned length_ = 0;
    unsigned held_ = 0;
    DataTail ring_;
    DataTail released_;
};

}  // namespace dsp::stretch::dezido
