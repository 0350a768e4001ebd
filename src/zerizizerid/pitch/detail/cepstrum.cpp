/*
 * Computes cepstra for two real frames with one complex transform each way, and picks pitch
 * periods from them. CalcCEP windows the frames into the real and imaginary parts, transforms,
 * lets ExtractPower separate and compress the two spectra, transforms again and has ExtractF store
 * the lags. The work buffers are overwritten at each stage, so the order matters.
 * FFT_CalculatePitch is stateless: it finds the peaks, ranks them and weighs the best two against
 * the last period.
 */
#include <zerizizerid/pitch/detail/cepstrum.h>

#include <kivaccelerate/arithmetic.h>
#include <zerizizerid/utils/detail/cosine_windows.h>

#include <algorithm>
#include <cmath>

namespace dsp::pitch {
namespace {

namespace vec = kivaccelerate::utility;

constexpr float kScaleDown = 100;

struct Peaks {
    std::array<int, 20> lags{};
    std::size_t count = 0;
};

/// The crests of the positive lobes that follow the lobe at lag 0, without the faint ones.
Peaks FindPeaks(std::span<const float> cepstrum, int shortestLag) {
    const int length = static_cast<int>(cepstrum.size());
    int lag = 1;
    while (lag < length && !(cepstrum[lag] < 0)) ++lag;

    Peaks peaks;
    float tallest = 0;
    for (lag = std::max(lag, shortestLag); lag < length && peaks.count < peaks.lags.size(); ++lag) {
        if (!(cepstrum[lag] > 0)) continue;
        const int first = lag;
        int crest = lag;
        for (; lag < length && cepstrum[lag] > 0; ++lag)
            if (cepstrum[lag] > cepstrum[crest]) crest = lag;
        // A lobe still positive at the last lag is dropped, since its true crest may lie beyond
        // the end.
        if (lag == length) break;
        if (crest != first) tallest = std::max(tallest, cepstrum[crest]);
        if (cepstrum[crest] > tallest / 5) peaks.lags[peaks.count++] = crest;
    }
    return peaks;
}

struct Ranking {
    int best = 0;
    int runnerUp = 0;
    int contenders = 0;
};

// Lag 0 stands for "none": its value is always 0.
Ranking Rank(std::span<const float> cepstrum, const Peaks& peaks) {
    constexpr double kNearlyAnOctave = 1.8;
    Ranking ranking;
    for (const int lag : std::span(peaks.lags).first(peaks.count)) {
        // With the best at lag 100, a peak counts as far from lag 180 on. A taller peak at 150
        // replaces the best without making it runner-up, so there can be two contenders while
        // `runnerUp` is still 0.
        const bool farFromBest = lag >= static_cast<int>(kNearlyAnOctave * ranking.best);
        if (cepstrum[lag] > cepstrum[ranking.best]) {
            if (farFromBest) ranking.runnerUp = ranking.best;
            ranking.best = lag;
            ++ranking.contenders;
        } else if (farFromBest && cepstrum[lag] > cepstrum[ranking.runnerUp]) {
            ranking.runnerUp = lag;
            ++ranking.contenders;
        }
    }
    return ranking;
}

}  // namespace

CepstrumPair::CepstrumPair(int size)
    : size_(size), window_(size), fft_(size), re_(size), im_(size), cepstra_{re_, im_} {
    constexpr double kTurn = 6.2831853072;
    // The last two window entries keep their initial 0, so the last two samples of each frame have
    // no effect.
    const int length = size - 2;
    const double step = static_cast<float>(kTurn / length);
    for (int i = 0; i < length; ++i) window_[i] = static_cast<float>(detail::HammingAt(i * step));
}

void CepstrumPair::CalcCEP(const float* frames) {
    vec::Mul(size_, frames, window_.data(), re_.data());
    vec::Mul(size_, frames + size_, window_.data(), im_.data());
    fft_.Forward(re_, im_);
    ExtractPower();
    fft_.Forward(re_, im_);
    ExtractF();
}

// Leaves each frame's compressed magnitudes where its samples were. Both are real and even, so the next
// transform keeps them apart.
void CepstrumPair::ExtractPower() {
    const int half = size_ / 2;
    const auto power = [](float twiceRe, float twiceIm) {
        return (twiceRe * twiceRe + twiceIm * twiceIm) / 4;
    };
    // The even part of the packed spectrum belongs to the first frame and the odd part to the
    // second. Both powers are computed before either slot is overwritten, and the mirror bins stay
    // intact until the copy below.
    for (int bin = 1; bin <= half; ++bin) {
        const int mirror = size_ - bin;
        const float first = power(re_[bin] + re_[mirror], im_[bin] - im_[mirror]);
        im_[bin] = power(re_[bin] - re_[mirror], im_[bin] + im_[mirror]);
        re_[bin] = first;
    }
    for (float* spectrum : {re_.data(), im_.data()}) {
        spectrum[0] = 0;
        vec::Sqrt(half + 1, spectrum, spectrum);
        for (int bin = 1; bin <= half; ++bin) spectrum[bin] /= kScaleDown;
        // The second root compresses the scaled magnitude: a power of 160000 becomes 400, then 4,
        // then 2.
        vec::Sqrt(half + 1, spectrum, spectrum);
        std::reverse_copy(spectrum + 1, spectrum + half, spectrum + half + 1);
    }
}

void CepstrumPair::ExtractF() {
    // Starting at 1 leaves lag 0 at the zero it was constructed with, which Rank needs for its
    // "none" entry.
    for (int lag = 1; lag < size_ / 2; ++lag) {
        cepstra_[0][lag] = re_[lag] / kScaleDown;
        cepstra_[1][lag] = im_[lag] / kScaleDown;
    }
}

Candidates FFT_CalculatePitch(std::span<const float> cepstrum, int shortestLag, float reference) {
    const Ranking ranking = Rank(cepstrum, FindPeaks(cepstrum, shortestLag));
    if (ranking.contenders == 0) return {};

    const auto slots = [](int count, int first, int second) {
        return Candidates{count, {static_cast<float>(first), static_cast<float>(second)}};
    };
    const Candidates held{1, {reference, reference}};
    const auto tooShort = [&](int lag) { return reference / 5 > static_cast<float>(lag); };
    if (ranking.contenders == 1) return tooShort(ranking.best) ? held : slots(1, ranking.best, ranking.best);

    constexpr double kDominant = 3;
    constexpr double kStronger = 1.2;
    const auto [shorter, longer] = std::minmax(ranking.best, ranking.runnerUp);
    // If there is no runner-up, `shorter` is lag 0 with value 0, so this test passes and the best
    // peak is used alone.
    if (cepstrum[longer] > kDominant * cepstrum[shorter])
        return tooShort(longer) ? held : slots(1, longer, shorter);
    if (cepstrum[shorter] > kDominant * cepstrum[longer])
        return tooShort(shorter) ? held : slots(1, shorter, longer);
    if (tooShort(longer)) return held;
    // Crests of 1.3 and 1 give one candidate, while 1.1 and 1 are too close to call and give both,
    // the shorter first.
    if (cepstrum[longer] > kStronger * cepstrum[shorter]) return slots(1, longer, longer);
    if (cepstrum[shorter] > kStronger * cepstrum[longer]) return slots(1, shorter, shorter);
    return slots(2, shorter, longer);
}

}  // namespace dsp::pitch
