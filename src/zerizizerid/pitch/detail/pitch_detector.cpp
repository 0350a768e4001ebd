/*
 * Collects samples until two overlapping frames are complete, silences the quiet ones and has the
 * tracker turn each into a profile entry. Feed() fills the back half of buffer_, and FinishPair()
 * copies a full pair to the front half for analysis. The samples that the next pair shares with
 * this one stay behind in the back half.
 */
#include <zerizizerid/pitch/detail/pitch_detector.h>

#include <kivaccelerate/statistics.h>

#include <algorithm>
#include <cstring>

namespace dsp::pitch {

// Leaves firstPair_ alone: unless Resume() sets it, the first pair's overhang is the zeros written
// here.
void PitchDetector::Initialize(const PassFormat& format) {
    format_ = format;
    buffer_.assign(2 * static_cast<std::size_t>(format.FrameSpan()), 0.0f);
    fill_ = 0;
    peakEnergy_ = 0;
    cepstra_ = CepstrumPair(format.fftSize);
}

int PitchDetector::Feed(const float* samples, int frames, BlockTrack& track, bool stopAtWindow) {
    int taken = 0;
    while (taken < frames) {
        const int count = std::min(FramesUntilPair(), frames - taken);
        // After the first pair, the overhang kept from the last one comes before the new samples.
        // With blocks of 1024 and an FFT of 4096, the first pair takes 5120 frames and later ones
        // 2048.
        std::copy_n(samples + taken, count, Incoming() + fill_ + (firstPair_ ? 0 : Overhang()));
        fill_ += count;
        taken += count;
        if (FramesUntilPair() > 0) break;
        FinishPair(track);
        if (stopAtWindow && track.entries >= kWindowBlocks) break;
    }
    return taken;
}

void PitchDetector::FinishPair(BlockTrack& track) {
    const int pairFrames = 2 * format_.blockFrames;
    // A full profile skips the analysis, but the input is still used up and the overhang still
    // moves on.
    if (track.entries < track.profile.size()) {
        std::copy_n(Incoming(), pairFrames + Overhang(), buffer_.data());
        CheckQuietPassages();
        FFT_GetPitch(track);
    }
    std::copy_n(Incoming() + pairFrames, Overhang(), Incoming());
    fill_ = 0;
    firstPair_ = false;
}

// The frames still overlap here, so silencing one also silences part of the other.
void PitchDetector::CheckQuietPassages() {
    // The peak is the loudest frame of the pass so far, so a frame is judged only against itself
    // and what came before.
    constexpr double kQuietShareOfPeak = 0.001;
    for (float* frame : {buffer_.data(), buffer_.data() + format_.blockFrames}) {
        const double energy = kivaccelerate::utility::SumOfSquares(format_.fftSize, frame);
        peakEnergy_ = std::max(peakEnergy_, energy);
        if (energy < kQuietShareOfPeak * peakEnergy_) std::fill_n(frame, format_.fftSize, 0.0f);
    }
}

void PitchDetector::FFT_GetPitch(BlockTrack& track) {
    const std::size_t size = format_.fftSize;
    // Lays the overlapping frames end to end, one FFT size apart; the ranges can overlap, hence
    // memmove.
    std::memmove(&buffer_[size], &buffer_[format_.blockFrames], size * sizeof(float));
    cepstra_.CalcCEP(buffer_.data());
    for (int frame = 0; frame < 2 && track.entries < track.profile.size(); ++frame) {
        const auto samples = std::span(buffer_).subspan(frame * size);
        track.profile[track.entries++] = tracker_.Track(cepstra_[frame], samples, format_.sampleRate);
    }
}

}  // namespace dsp::pitch
