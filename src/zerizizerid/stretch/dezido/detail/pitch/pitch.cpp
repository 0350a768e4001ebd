/*
 * Estimates the period of a mono mix around a position in a ring of samples from the
 * autocorrelation of a frame, along with a quality level and the RMS. DetectPitch() works on a
 * whitened autocorrelation, picks peaks from it and can refine them by their harmonics.
 * DetectPitchSmoothed() averages plain autocorrelations over time and looks for the exact lag in
 * the newest. Both use acf_, one as a scratch buffer that ends up partly masked and the other as
 * its running average, so a switch to the smoothed method needs a Reset() first.
 */
#include <zerizizerid/stretch/dezido/detail/pitch/pitch.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/utils/detail/cosine_windows.h>
#include <zerizizerid/utils/power_of_two.h>

#include <algorithm>
#include <cassert>
#include <numbers>

namespace dsp::stretch::dezido {
namespace {

namespace vec = kivaccelerate::utility;

constexpr float kLongestLagsPerFrame = 2.5f;
constexpr int kSmallestFftSize = 128;
constexpr float kLongestSmallFrameSeconds = 0.14f;
constexpr float kMedianSeconds = 0.08f;
constexpr int kShortestMedian = 3;

constexpr float kClarityOfSilence = 0.25f;
constexpr float kClarityExponent = 1.1f;
constexpr float kLevelHeadroom = 0.4f;
constexpr float kMedianConfidence = 0.9f;
constexpr float kTinySupport = 1e-9f;

constexpr float kSmoothingSeconds = 0.01f;
constexpr float kDoubleLagBias = 1.5f;
constexpr float kRawSearchStart = 0.8f;
constexpr float kRawSearchEnd = 1.2f;
constexpr float kTinyCorrelation = 1e-6f;
constexpr float kTinyEnergy = 1e-12f;
constexpr float kCorrelationOfSilence = 0.1f;

/// Fills `frame` from around the query's centre. Where the data does not wrap, its end samples are held.
void ReadFrame(const PitchQuery& query, bool wrapsBackwards, std::span<float> frame) {
    const std::int64_t length = std::ssize(frame);
    const std::int64_t first = query.centre - length / 2;
    // The samples from begin to end come from the ring and the rest are held. Without wrapping, a
    // frame of 8 around position 2 starts at -2, so its first two samples repeat ring sample 0.
    const std::int64_t begin = wrapsBackwards ? 0 : std::max<std::int64_t>(-first, 0);
    const std::int64_t end = query.wrap ? length : std::clamp(query.ringLength - first, begin, length);
    for (std::int64_t done = begin; done < end;) {
        const unsigned index = PositiveModulo(first + done, query.ringLength);
        // A run stops where the ring ends, and the next one goes on from its start. A frame longer
        // than the ring goes round more than once.
        const std::int64_t count = std::min<std::int64_t>(end - done, query.ringLength - index);
        MixToMono(query.data, query.channels, index, frame.subspan(done, count));
        done += count;
    }

    const auto hold = [&](unsigned index, std::span<float> run) {
        if (run.empty()) return;
        // Mixes a single sample into the front of the run, then spreads it over the rest.
        MixToMono(query.data, query.channels, index, run.first(1));
        vec::Set(run.size(), run.data(), run.front());
    };
    hold(0, frame.first(begin));
    hold(query.ringLength - 1, frame.subspan(end));
}

unsigned LevelOf(float quality, unsigned levels) {
    assert(levels >= 1);
    // The headroom lets the top level be reached well below a quality of 1. With 4 levels the
    // factor is 4.4: a quality of 0.1 gives level 0, and about 0.57 is enough for level 3.
    auto level = static_cast<unsigned>(RoundToInt32(quality * (static_cast<float>(levels) + kLevelHeadroom)));
    ClampInPlace(&level, 0, levels - 1);
    return level;
}

/// `lag`, moved by up to half a sample towards its higher neighbour.
float LeanToNeighbours(std::span<const float> correlation, int lag) {
    const auto pull = [&](int neighbour) {
        // Neighbours of 0.6 and 0.8 beside a value of 1 pull by 0.3 and 0.4, which moves the lag
        // up by 0.1. The lower bound makes the two pulls cancel when all three values are zero or
        // negative.
        const float share = 0.5f * std::max(kTinyCorrelation, correlation[neighbour]) /
                            std::max(kTinyCorrelation, correlation[lag]);
        return std::min(0.5f, share);
    };
    return static_cast<float>(lag) - pull(lag - 1) + pull(lag + 1);
}

}  // namespace

void Pitch::Init(float sampleRate, unsigned minLag, unsigned maxLag, unsigned hop) {
    assert(3 <= minLag && minLag <= maxLag && hop >= 1);
    sampleRate_ = sampleRate;
    lags_ = {static_cast<int>(minLag), static_cast<int>(maxLag)};
    // Sizes frame_, from which the small frame is derived next, and acf_, which Reset() fills.
    InitAutocorrelation(static_cast<unsigned>(kLongestLagsPerFrame * static_cast<float>(maxLag)));

    auto smallSize = static_cast<int>(frame_.size());
    while (static_cast<float>(smallSize) / sampleRate > kLongestSmallFrameSeconds) smallSize /= 2;
    refiner_.Init(sampleRate, smallSize);

    const int medianLength = RoundToInt32(kMedianSeconds * sampleRate / static_cast<float>(hop));
    // Until real estimates replace them, the entries hold the frequency of the mean lag: 120 Hz
    // for lags of 100 to 700 at 48000 Hz.
    historyHz_.assign(std::max(medianLength, kShortestMedian),
                      2 * sampleRate / static_cast<float>(minLag + maxLag));
    sortScratch_.resize(historyHz_.size());
    Reset();
}

void Pitch::InitAutocorrelation(unsigned frameLength) {
    // Twice the frame length leaves room for the zeros that keep the autocorrelation from wrapping
    // round. A longest lag of 800 gives a frame of 2000, a transform of 4096 and 2049 bins.
    const int fftSize = std::max(NextPowerOfTwo(static_cast<int>(2 * frameLength)), kSmallestFftSize);
    const int bins = fftSize / 2 + 1;
    fft_.SetSize(fftSize);
    autocorrelation_.Init({.sampleRate = sampleRate_,
                           .fftSize = fftSize,
                           .envelopeLags = static_cast<int>(frameLength / 8),
                           .negativeEnvelope = WhitenedAutocorrelation::NegativeEnvelope::kZeroed,
                           .rise = WhitenedAutocorrelation::Slope{.fromHz = 20, .toHz = 150},
                           .fall = {.fromHz = 4000, .toHz = 10000}});
    frame_.resize(fftSize);
    // Longer than the part that is computed, which ends at the bins. The finder may read beyond
    // that, where the zeros from Reset() remain.
    acf_.resize(fftSize);
    spectrum_.resize(2 * bins);
    power_.resize(bins);

    hannWindow_.resize(frameLength);
    for (unsigned i = 0; i < frameLength; ++i)
        hannWindow_[i] = static_cast<float>(dsp::detail::HannAt(2 * std::numbers::pi * i / frameLength));
    lagRamp_.resize(bins);
    // Favours a period over its multiples, which correlate about as well. With 2049 bins, lag 400
    // keeps 0.80 of its value and lag 800 keeps 0.61.
    for (int lag = 0; lag < bins; ++lag)
        lagRamp_[lag] = 1 - static_cast<float>(lag) / static_cast<float>(bins);
}

void Pitch::Reset() {
    // Without a previous frame, DetectPitch() does not test for multiples and SmoothedLag() does
    // not consider the double lag. The frequencies kept for the median are not touched.
    firstFrame_ = true;
    lastLag_ = 0;
    std::ranges::fill(acf_, 0.0f);
}

PitchEstimate Pitch::DetectPitch(const PitchQuery& query, std::span<PitchCandidate> candidates) {
    const kivaccelerate::DenormalGuard guard;
    const float energy = LoadFrame(query);
    Autocorrelate(energy);
    // Overwrites frame_, so it has to wait until the autocorrelation is done.
    if (harmonicRefine_) AnalyzeHarmonics(query);

    LagPeakFinder peaks{acf_, LagsFor(query), !firstFrame_};
    const LagPeak strongest = peaks.Next();
    // Takes its further peaks from the same finder, and so has to follow the first Next().
    if (!candidates.empty()) ListCandidates(strongest, peaks, candidates);
    firstFrame_ = false;

    const float period = harmonicRefine_ ? refiner_.Refine(strongest.period) : strongest.period;
    // A height of 0 cannot be divided by, so silence gets a fixed clarity. Its power is about
    // 0.22, which is level 1 of 4.
    const float clarity =
        strongest.height == 0 ? kClarityOfSilence : Clarity(strongest.height, strongest.sideLevel);
    return {.period = period,
            .lag = static_cast<unsigned>(RoundToInt32(period)),
            .level = LevelOf(std::pow(clarity, kClarityExponent), query.levels),
            .rms = RmsOf(energy)};
}

PitchEstimate Pitch::DetectPitchSmoothed(const PitchQuery& query, unsigned hop, bool rememberLag) {
    const kivaccelerate::DenormalGuard guard;
    const LagRange lags = LagsFor(query);
    const float energy = LoadFrame(query);
    const std::span<const float> raw = autocorrelation_.ComputePlain(FramePower());
    // Only the computed lags are averaged. The average gives a stable rough lag, while the raw
    // values follow the present period.
    SmoothTowards(raw.data(), SmoothingCoefficient(kSmoothingSeconds, sampleRate_ / static_cast<float>(hop)),
                  std::span{acf_}.first(power_.size()));

    const auto roughLag = static_cast<float>(SmoothedLag(lags));
    // For a rough lag of 200 the search covers 160 to 240, cut to the permitted range.
    const int lag = RangeMaxIndex(raw.data(), std::max(RoundToInt32(kRawSearchStart * roughLag), lags.min),
                                  std::min(RoundToInt32(kRawSearchEnd * roughLag), lags.max));
    // Without this, later frames go on comparing with the lag that was remembered last.
    if (rememberLag) lastLag_ = lag;
    firstFrame_ = false;

    const float correlation =
        energy > kTinyEnergy ? std::max(raw[lag], 0.0f) / energy : kCorrelationOfSilence;
    return {.period = LeanToNeighbours(raw, lag),
            .lag = static_cast<unsigned>(lag),
            .level = LevelOf(correlation, query.levels),
            .rms = RmsOf(energy)};
}

LagRange Pitch::LagsFor(const PitchQuery& query) const {
    const LagRange lags{static_cast<int>(query.minLag.value_or(lags_.min)),
                        static_cast<int>(query.maxLag.value_or(lags_.max))};
    // A query may go below the shortest lag given to Init(), down to 3, but not above the longest,
    // which sized the frame and the buffers.
    assert(3 <= lags.min && lags.min <= lags.max && lags.max <= lags_.max);
    return lags;
}

/// Leaves the zero-padded frame in frame_, and returns its energy.
float Pitch::LoadFrame(const PitchQuery& query) {
    const std::size_t length = GetFrameLength();
    ReadFrame(query, query.wrap, std::span{frame_}.first(length));
    // Needed for each frame, because both the transform's size and the small frame can reach past
    // the frame length and leave old samples there.
    vec::Zero(frame_.size() - length, frame_.data() + length);
    return vec::DotProduct(length, frame_.data(), frame_.data());
}

std::span<const float> Pitch::FramePower() {
    fft_.Forward(frame_.data(), spectrum_.data());
    vec::PowerSpectrum(power_.size(), kivaccelerate::AsComplex(spectrum_.data()), power_.data());
    return power_;
}

float Pitch::RmsOf(float frameEnergy) const {
    return std::sqrt(frameEnergy / static_cast<float>(GetFrameLength()));
}

void Pitch::Autocorrelate(float frameEnergy) {
    // Changes frame_ in place. The energy was measured before, so the RMS is that of the
    // unwindowed frame.
    vec::Mul_InPlace(hannWindow_.size(), hannWindow_.data(), frame_.data());
    const std::span<const float> whitened = autocorrelation_.Compute(FramePower(), frameEnergy);
    vec::Mul(lagRamp_.size(), whitened.data(), lagRamp_.data(), acf_.data());
}

void Pitch::AnalyzeHarmonics(const PitchQuery& query) {
    const std::span<float> smallFrame = std::span{frame_}.first(GetSmallSize());
    // Reads the samples again, since those in frame_ carry the Hann window and the refiner applies
    // its own. Samples before the ring's start are held here even if the query wraps.
    ReadFrame(query, false, smallFrame);
    refiner_.Analyze(smallFrame);
}

void Pitch::ListCandidates(const LagPeak& strongest, LagPeakFinder& peaks,
                           std::span<PitchCandidate> candidates) {
    // Refining and weighing both read the refiner's spectra. The last slot is kept for the median,
    // so at least one more is needed.
    assert(harmonicRefine_ && candidates.size() >= 2);
    const std::span<PitchCandidate> found = candidates.first(candidates.size() - 1);
    for (std::size_t i = 0; i < found.size(); ++i) {
        const LagPeak peak = i == 0 ? strongest : peaks.Next();
        found[i] = PitchCandidate::At(sampleRate_ / refiner_.Refine(peak.period), peak.confidence);
    }

    // A copy, because with two candidates the octave below overwrites this very entry.
    const PitchCandidate first = found.front();
    candidates.back() =
        PitchCandidate::At(PushToMedian(first.frequency), kMedianConfidence * found.back().confidence);
    if (strongest.octaveRatio > 0)
        found.back() = PitchCandidate::At(2 * first.frequency, strongest.octaveRatio * first.confidence);
    WeighByHarmonics(candidates);
}

float Pitch::PushToMedian(float hz) {
    std::shift_left(historyHz_.begin(), historyHz_.end(), 1);
    historyHz_.back() = hz;
    // The selection reorders its input, while the history has to stay in order of time. Of 100,
    // 210 and 105 Hz it returns 105, so a single octave jump has no effect. An even length yields
    // the upper of the two middle values.
    std::ranges::copy(historyHz_, sortScratch_.begin());
    const auto middle = sortScratch_.begin() + std::ssize(sortScratch_) / 2;
    std::ranges::nth_element(sortScratch_, middle);
    return *middle;
}

void Pitch::WeighByHarmonics(std::span<PitchCandidate> candidates) const {
    float best = 0;
    for (const PitchCandidate& candidate : candidates)
        best = std::max(best, refiner_.Support(candidate.frequency));
    // Scales by the share of the best support: with supports of 2 and 0.5, the second candidate
    // keeps a quarter of its confidence. The tiny term turns silence into a confidence of 0.
    for (PitchCandidate& candidate : candidates)
        candidate.confidence *= refiner_.Support(candidate.frequency) / (best + kTinySupport);
}

/// The peak of the smoothed autocorrelation, or twice it where that is nearer the previous period.
int Pitch::SmoothedLag(LagRange lags) const {
    const int lag = RangeMaxIndex(acf_.data(), lags.min, lags.max);
    // The double, with one lag to spare, has to lie within the range.
    if (firstFrame_ || lags.max < 2 * lag + 1) return lag;
    const int doubled = RangeMaxIndex(acf_.data(), 2 * lag - 1, 2 * lag + 1);
    // With a lag of 100 and a previous one of 198, the middle, 150, lies below 198. Heights of 1
    // and 0.7 then select the double, as 1.5 times 0.7 exceeds 1. A previous lag of 0 rules the
    // double out.
    return kDoubleLagBias * acf_[doubled] > acf_[lag] && 3 * lag / 2 < lastLag_ ? doubled : lag;
}

}  // namespace dsp::stretch::dezido
