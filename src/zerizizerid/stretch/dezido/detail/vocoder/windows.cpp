/*
 * Builds the tapers that cut frames out of the input and fade synthesised frames into the output.
 * MakeAnalysisWindows() makes a Hann window for each crossover band and levels their energies,
 * then skews the first and moves it within its frame, in that order, since the move measures the
 * skewed shape. SynthesisWindows::Update() derives two centred windows from the hop and the time
 * ratio, and rebuilds them only when a length or the frame size changes.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/windows.h>

#include <kivaccelerate/arithmetic.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace dsp::stretch::dezido {
namespace {

/// Lengths as shares of the frame, in mode 2.
constexpr std::array<float, FrameGeometry::kNumBands> kAnalysisShares{1.0f, 0.5f, 0.3f, 0.2f};
constexpr float kLowSynthesisShare = 0.35f;
constexpr float kHighSynthesisShare = 0.15f;

/// The fall of the first analysis window against its rise, and what that leaves of its area.
constexpr float kFallShare = 0.65f;
constexpr float kSkewedArea = 0.825f;

constexpr float kSynthesisPower = 0.7f;

// Below the single-band modes the scale is 2 in mode 0, 1 in mode 2 and 0.5 in mode 4. The cap
// keeps a window within its frame: in mode 0 a share of 0.5 already fills it.
float FrameShare(const FrameGeometry& geometry, float shareInMode2) {
    const float scale = geometry.IsSingleBand() ? 4 : 2 / std::sqrt(static_cast<float>(1 << geometry.mode));
    return std::min(scale * shareInMode2, 1.0f);
}

int RoundToEven(float length) {
    return RoundToInt32(length) & ~1;
}

void SetCentredHann(FrameWindow& window, int frameSize, int length, int normMode, float power) {
    window.samples.assign(frameSize, 0.0f);
    window.length = length;
    AudioProcessor::HanningWindow(window.samples.data() + (frameSize - length) / 2, length, normMode, power);
}

void Scale(FrameWindow& window, float factor) {
    kivaccelerate::utility::MulConstant_InPlace(window.samples.size(), window.samples.data(), factor);
}

/// Gives `window` the energy that its shape has at `referenceLength`.
void MatchEnergy(FrameWindow& window, int referenceLength) {
    // The energy of one shape grows with its length, hence the root: 512 samples against a
    // reference of 1024 gain about 1.41.
    Scale(window, std::sqrt(static_cast<float>(referenceLength) / static_cast<float>(window.length)));
}

// Replaces the second half by that of a Hann window 0.65 times as long. The length field keeps its
// symmetric value, from which Recentre() works out where the fall ends.
void SteepenFall(FrameWindow& window, const FrameGeometry& geometry) {
    const int centre = geometry.halfFrameSize;
    const float share = kFallShare * FrameShare(geometry, kAnalysisShares.front());
    FrameWindow shorter;
    SetCentredHann(shorter, geometry.frameSize, RoundToEven(share * static_cast<float>(geometry.frameSize)),
                   AudioProcessor::kUnitRms, 1);
    // Scaled to meet the last sample of the rise, so that there is no step at the centre. The
    // zeros past the shorter window wipe out the rest of the old fall.
    kivaccelerate::utility::MulConstant(centre, &shorter.samples[centre], &window.samples[centre],
                                        window.samples[centre - 1] / shorter.samples[centre]);

    const auto length = static_cast<float>(window.length);
    Scale(window, length / (kSkewedArea * length));
}

/// Moves the point that halves the window's area to the frame's centre, as far as there is room behind it.
void Recentre(FrameWindow& window, int centre) {
    auto& samples = window.samples;
    const float halfArea = std::accumulate(samples.begin(), samples.end(), 0.0f) / 2;
    int median = 0;
    for (float area = samples.front(); area < halfArea;) area += samples[++median];

    // The fall ends 0.325 of the length past the centre. A length of 4096 in a frame of that size
    // leaves 2048 - 1331 = 717 zeros, and a larger shift would push samples out of the frame.
    const int room = centre - RoundToInt32(kFallShare / 2 * static_cast<float>(window.length));
    const int shift = ClampInt(centre - median - 1, 0, room);
    // The shift does not clear the start that it vacates.
    std::fill(samples.begin(), std::shift_right(samples.begin(), samples.end(), shift), 0.0f);
}

}  // namespace

AnalysisWindows MakeAnalysisWindows(const FrameGeometry& geometry) {
    AnalysisWindows windows;
    for (std::size_t band = 0; band < windows.size(); ++band) {
        const float length =
            static_cast<float>(geometry.frameSize) * FrameShare(geometry, kAnalysisShares[band]);
        SetCentredHann(windows[band], geometry.frameSize, RoundToEven(length), AudioProcessor::kUnitRms, 1);
        MatchEnergy(windows[band], windows.front().length);
    }
    SteepenFall(windows.front(), geometry);
    Recentre(windows.front(), geometry.halfFrameSize);
    return windows;
}

void SynthesisWindows::Update(const FrameGeometry& geometry, int synthesisHop, double timeRatio) {
    const int frameSize = geometry.frameSize;
    const float compression = timeRatio < 1 ? std::sqrt(static_cast<float>(timeRatio)) : 1.0f;
    const float lowShare = FrameShare(geometry, kLowSynthesisShare) * compression;
    const float highShare = FrameShare(geometry, kHighSynthesisShare) * compression;

    // Two hops let neighbouring frames overlap by half. Doubling stops at the wanted length or at
    // half a frame, so the result stays within the frame: in mode 2, at a ratio of 1, with a frame
    // of 4096 and a hop of 256, 512 falls short of 614 and 1024 is taken. The hop must be above 0,
    // or the loop never ends.
    int highLength = 2 * std::min(synthesisHop, geometry.halfFrameSize);
    const float wantedLength = static_cast<float>(frameSize) * highShare;
    while (highLength < geometry.halfFrameSize && static_cast<float>(highLength) < wantedLength)
        highLength *= 2;
    const int lowLength =
        std::min(RoundToEven(static_cast<float>(highLength) * lowShare / highShare), frameSize);
    // The sample count is compared too, as a new frame size can leave both lengths unchanged.
    if (lowLength == low.length && highLength == high.length && std::ssize(low.samples) == frameSize) return;

    SetCentredHann(low, frameSize, lowLength, AudioProcessor::kUnscaled, kSynthesisPower);
    SetCentredHann(high, frameSize, highLength, AudioProcessor::kUnscaled, kSynthesisPower);
    // The longer low window is turned down to the energy of the high one: 2388 samples against
    // 1024 give a gain of about 0.65.
    MatchEnergy(low, highLength);
}

}  // namespace dsp::stretch::dezido
