#pragma once

#include <zerizizerid/pitch/detail/correction_data.h>

#include <array>
#include <span>
#include <vector>

namespace dsp::pitch {

/// The cepstra of two frames at once, with a square root in place of the logarithm.
class CepstrumPair {
public:
    CepstrumPair() = default;
    explicit CepstrumPair(int size);

    /// `frames` holds the two frames, one after the other.
    void CalcCEP(const float* frames);

    /// The lags below half the size, of frame 0 or 1.
    std::span<const float> operator[](int frame) const { return std::span(cepstra_[frame]).first(size_ / 2); }

private:
    void ExtractPower();
    void ExtractF();

    int size_ = 0;
    std::vector<float> window_;
    CopyableFFT fft_;
    std::vector<float> re_, im_;
    std::array<std::vector<float>, 2> cepstra_;
};

/// The periods, in frames, that a cepstrum suggests. Only the first `count` are worth refining.
struct Candidates {
    int count = 0;
    std::array<float, 2> periods{};
};

/// Picks at most two peaks from `shortestLag` on, about an octave or more apart. A crest is a peak unless it
/// is at most a fifth of the tallest crest before it; a crest on the first value of its lobe, as where the
/// lags open on a falling slope, sets no such bar. A peak below a fifth of `reference`, the last accepted
/// period, gives way to that, except where neither peak is three times the other: then only the longer one
/// is held to the fifth, and a shorter one below it can still be returned. With one candidate, the second
/// period is the other peak where a peak three times the other is returned, and repeats the first
/// otherwise: the octave check reads both.
Candidates FFT_CalculatePitch(std::span<const float> cepstrum, int shortestLag, float reference);

}  // namespace dsp::pitch
