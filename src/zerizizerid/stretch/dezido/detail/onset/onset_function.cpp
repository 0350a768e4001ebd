/*
 * AddFrame() measures a window into recent_, a ring of nine frames, smooths the level of the frame
 * before, and computes the detection for the frame four back, whose later neighbours have now
 * arrived. Measure() derives the three views from two power spectra; Detect() compares each view
 * after a frame with the same view before it and mixes the results. Frames must come one by one,
 * since the ring slot follows from the frame number.
 */
#include <zerizizerid/stretch/dezido/detail/onset/onset_function.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/stretch/dezido/detail/analysis_helpers.h>
#include <zerizizerid/stretch/dezido/detail/transient/bark_bands.h>

namespace dsp::stretch::dezido {
namespace {

namespace vec = kivaccelerate::utility;

constexpr double kLongWindowBeta = 12;
constexpr double kShortWindowBeta = 5;
constexpr int kShortWindowDivisor = 4;
constexpr float kLevelSmoothingWeight = 0.33f;
constexpr float kShortFluxWeight = 0.5f;
constexpr float kDetectionScale = 2;

// Gives 100 Hz at 0 Hz and about 162 Hz at 1000 Hz.
float CriticalBandwidthHz(float hz) {
    const float kilohertz = hz / 1000;
    return 25 + 75 * std::pow(1 + 1.4f * kilohertz * kilohertz, 0.69f);
}

// At 1000 Hz this is sqrt(162 * 0.02 * 31.6), or about 10 Hz.
float SmoothingWidthHz(float hz) {
    return std::sqrt(CriticalBandwidthHz(hz) * 0.02f * std::sqrt(hz));
}

// Three square roots in a row make an eighth root: 256 becomes 16, 4, then 2.
void TakeEighthRoots(std::span<float> values) {
    for (int i = 0; i < 3; ++i) vec::Sqrt(values.size(), values.data(), values.data());
}

}  // namespace

void OnsetFunction::PowerAnalyzer::Init(int size, double kaiserBeta) {
    fft_.SetSize(size);
    window_.assign(size, 1.0f);
    AudioProcessor::ApplyKaiserWindow(window_.data(), size, kaiserBeta, AudioProcessor::kUnitMean);
    // Two floats more than the window, because the transform runs in place and yields size / 2 + 1
    // complex bins.
    work_.resize(size + 2);
}

void OnsetFunction::PowerAnalyzer::Analyze(std::span<const float> samples, Floats& power) {
    // Centres the window in the frame, so that both analyzers look at the same moment: a short
    // window of 128 in a frame of 512 starts at 192, the long one at 0.
    const std::size_t start = (samples.size() - window_.size()) / 2;
    vec::Mul(window_.size(), &samples[start], window_.data(), work_.data());
    fft_.Forward(work_.data(), work_.data());
    vec::PowerSpectrum(power.size(), kivaccelerate::AsComplex(work_.data()), power.data());
}

void OnsetFunction::Init(float sampleRate, int fftSize) {
    const int shortSize = fftSize / kShortWindowDivisor;
    const int bins = fftSize / 2 + 1;
    const auto size = static_cast<float>(fftSize);
    longAnalyzer_.Init(fftSize, kLongWindowBeta);
    shortAnalyzer_.Init(shortSize, kShortWindowBeta);
    recent_.fill({Floats(bins), Floats(shortSize / 2 + 1), Floats(kBands)});
    // Sized for the largest view. With an fftSize of 16 there are 9 bins, so the 24 bands decide.
    later_.resize(std::max(bins, kBands));
    earlier_.resize(later_.size());

    // Edges are capped at the number of bins, so bands wholly above the spectrum are empty and
    // SumBands() does not read past the end. At 8000 Hz with an fftSize of 64, an edge at 5000 Hz
    // would be bin 40 and becomes 33.
    for (std::size_t edge = 0; edge < edgeBins_.size(); ++edge)
        edgeBins_[edge] = std::min(RoundToInt32(utility::kBarkBandEdges[edge] * size / sampleRate), bins);
    smoothing_.assign(bins, 0.0f);
    for (int bin = 1; bin < bins; ++bin) {
        const float widthHz = SmoothingWidthHz(static_cast<float>(bin) * sampleRate / size);
        // Frequency plays the part of time here: the width is the time constant, and size /
        // sampleRate, the bins per hertz, is the sample rate.
        smoothing_[bin] = 1 - AudioProcessor::TimeToIirA(widthHz, size / sampleRate);
    }
}

void OnsetFunction::AddFrame(std::span<const float> samples, OnsetFrames& frames) {
    const std::int64_t frame = frames.detection.End();
    for (FrameList* list : {&frames.level, &frames.shortFlux, &frames.detection}) list->SetEnd(frame + 1);

    // Nine slots are just enough: at frame 12, Detect() works on frame 8 and reads frames 4 to 12.
    // The caller must keep the last four frames in the lists, as the writes reach back that far.
    frames.level[frame] = Measure(samples, recent_[frame % std::ssize(recent_)]);
    if (frame >= 2) SmoothLevel(frames.level, frame - 1);
    if (frame >= kReach) Detect(frame - kReach, frames);
}

/// The first frame stands in for those before it.
const OnsetFunction::Views& OnsetFunction::ViewsOf(std::int64_t frame) const {
    // Slot 0 still holds frame 0 whenever it stands in: negative frames are asked for up to frame
    // 7, and the slot is first overwritten at frame 9.
    return recent_[std::max<std::int64_t>(frame, 0) % std::ssize(recent_)];
}

/// Returns the level of the frame: the fourth root of its power.
float OnsetFunction::Measure(std::span<const float> samples, Views& views) {
    longAnalyzer_.Analyze(samples, views.longBins);
    shortAnalyzer_.Analyze(samples, views.shortBins);
    const float totalPower = vec::Sum(views.longBins.size(), views.longBins.data());
    // One test covers the whole spectrum, since an infinity or NaN in any bin carries over into
    // the sum.
    if (!std::isfinite(totalPower)) {
        // The smoothed level and the picker's running mean would never recover from this frame.
        for (Floats* view : {&views.longBins, &views.shortBins, &views.bands}) std::ranges::fill(*view, 0.0f);
        return 0;
    }
    // The bands are summed before the smoothing alters longBins, and the roots come last because
    // both steps work on powers.
    SumBands(views);
    SmoothAlongFrequency(views.longBins);
    for (Floats* view : {&views.longBins, &views.shortBins, &views.bands}) TakeEighthRoots(*view);
    return std::sqrt(std::sqrt(totalPower));
}

void OnsetFunction::SumBands(Views& views) const {
    for (int band = 0; band < kBands; ++band)
        views.bands[band] =
            vec::Sum(edgeBins_[band + 1] - edgeBins_[band], views.longBins.data() + edgeBins_[band]);
}

void OnsetFunction::SmoothAlongFrequency(Floats& power) const {
    float state = power.front();
    const auto smooth = [&](std::size_t bin) {
        power[bin] = state = power[bin] + (state - power[bin]) * smoothing_[bin];
    };
    for (std::size_t bin = 1; bin < power.size(); ++bin) smooth(bin);
    // Starts at the last bin but one, as `state` already holds the last. The way back spreads
    // energy downwards as the first pass did upwards. Bin 0 has a share of 0 and keeps its own
    // power.
    for (std::size_t bin = power.size() - 1; bin-- > 0;) smooth(bin);
}

/// The average is repeated once for every bin, which leaves little but the two neighbours in it.
void OnsetFunction::SmoothLevel(FrameList& level, std::int64_t frame) const {
    for (std::size_t i = 0; i < smoothing_.size(); ++i) {
        const float smoothed = (level[frame - 1] + level[frame] + level[frame + 1]) * kLevelSmoothingWeight;
        // Once a round changes nothing, later ones would not either. Between neighbours of 1, a
        // level of 10 goes to 3.96, then 1.97, and settles near 0.985.
        if (smoothed == level[frame]) return;
        level[frame] = smoothed;
    }
}

void OnsetFunction::Detect(std::int64_t frame, OnsetFrames& frames) {
    const float longFlux = MeanFlux(&Views::longBins, frame, kReach);
    const float shortFlux = MeanFlux(&Views::shortBins, frame, 1);
    const float bandFlux = MeanFlux(&Views::bands, frame, kReach);
    frames.shortFlux[frame] = shortFlux;
    // Fluxes of 1, 2 and 3 for long, short and band give (1 + 1 + 3) * 2 = 10.
    frames.detection[frame] = (longFlux + shortFlux * kShortFluxWeight + bandFlux) * kDetectionScale;
    // From here on the detection still holds the zeros that SetEnd() put there.
    frames.detectedEnd = frame + 1;
}

/// Compares the sum of the `reach` frames after `frame` with that of those before it.
float OnsetFunction::MeanFlux(Floats Views::*view, std::int64_t frame, int reach) {
    const std::size_t count = (recent_.front().*view).size();
    vec::Zero(count, later_.data());
    vec::Zero(count, earlier_.data());
    for (int distance = 1; distance <= reach; ++distance) {
        vec::Add_InPlace(count, (ViewsOf(frame + distance).*view).data(), later_.data());
        vec::Add_InPlace(count, (ViewsOf(frame - distance).*view).data(), earlier_.data());
    }
    for (std::size_t i = 0; i < count; ++i) later_[i] = WeighChange(later_[i] - earlier_[i]);
    // Dividing by the count puts views of different sizes on one scale.
    return vec::Sum(count, later_.data()) / static_cast<float>(count);
}

}  // namespace dsp::stretch::dezido
