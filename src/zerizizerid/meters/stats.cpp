/*
 * Accumulates the statistics of one channel block by block. Sums and derived figures gather in
 * `results_`, while filters, RMS rings and the true-peak meter live in a Measurement that exists
 * only while initialised. Process() creates or replaces that Measurement when it must, has the
 * block admitted once, and passes the same span to the DC, per-sample and true-peak steps in turn.
 * FinalizeCalcs() derives the reported figures from the running sums without ending the
 * measurement, and `finalized_` tells GetData() whether that is still to be done.
 */
#include <zerizizerid/meters/stats.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/loudness/true_peak.h>
#include <zerizizerid/meters/detail/rms_statistics.h>
#include <zerizizerid/meters/detail/sample_statistics.h>
#include <zerizizerid/meters/detail/stats_weighting_filter.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>

namespace dsp {
namespace {

using detail::kFullScale;

constexpr int kDefaultTruePeakFrames = 8192;

}  // namespace

/// All that exists only between Initialize() and Deinitialize().
struct Stats::Measurement {
    Measurement(const Settings& settings, int windowLength)
        : sampleRate(settings.sampleRate),
          weighting(sampleRate),
          rms(windowLength, sampleRate, settings.rmsSquareWaveReference),
          truePeakFrames(settings.maxBlockSize > 0 ? settings.maxBlockSize : kDefaultTruePeakFrames) {
        RestartTruePeak();
        ordinary.Reserve(1, truePeakFrames);
    }

    void RestartTruePeak() { truePeak.Init(truePeakFrames, sampleRate); }

    // Must stay declared before `weighting`, whose initialiser reads this member: members are
    // initialised in order of declaration.
    int sampleRate;
    // Kept apart from the RMS sample count, because DC-only blocks advance this one alone.
    long long dcSampleCount = 0;
    StatsWeightingFilter weighting;
    detail::RmsStatistics rms;
    std::size_t truePeakFrames;
    TruePeak truePeak;
    detail::OrdinaryInput ordinary;
};

Stats::Stats() = default;
Stats::~Stats() = default;

Stats::Stats(Stats& source) {
    *this = source;
}

Stats& Stats::operator=(Stats& source) {
    if (this == &source) return *this;
    settings_ = source.settings_;
    results_ = source.results_;
    finalized_ = source.finalized_;
    measurement_.reset();
    if (source.measurement_) {
        measurement_ = std::make_unique<Measurement>(*source.measurement_);
        // Copying alters its source: the meter there starts again once the copy has been made.
        source.measurement_->RestartTruePeak();
    }
    return *this;
}

void Stats::SetSampleRate(int rate) {
    if (dsp::detail::FormatRange{}.HasRate(rate)) settings_.sampleRate = rate;
}

void Stats::SetMaxBlockSize(int frames) {
    if (dsp::detail::FormatRange{}.HasMaximum(frames)) settings_.maxBlockSize = frames;
}

bool Stats::SetRMSWindowWidth(double ms) {
    // The rings hold the whole window.
    constexpr double kWidestMs = 60000;
    // The rings were sized from the old width, so a running measurement stops the new value before
    // it is stored.
    return !measurement_ && detail::TakeAtMost(settings_.rmsWindowWidthMs, ms, kWidestMs);
}

void Stats::SetDC(double percent) {
    detail::TakeFinite(settings_.dcCorrectionPercent, percent);
}

void Stats::SetRMSHasSquareWaveAsReference(bool squareWave) {
    if (!measurement_) settings_.rmsSquareWaveReference = squareWave;
}

void Stats::Initialize() {
    // Built before the old results are cleared, so a failed allocation leaves the previous
    // measurement and figures in place.
    measurement_ = std::make_unique<Measurement>(settings_, RmsWindowLength());
    results_.Clear();
    finalized_ = false;
}

void Stats::Deinitialize() {
    measurement_.reset();
}

int Stats::Process(float* samples, int count) {
    if (count <= 0 || samples == nullptr || RmsWindowLength() == 0) return 0;
    // A rate set in mid-stream takes effect here, and the figures gathered at the old rate are
    // cleared.
    if (!measurement_ || measurement_->sampleRate != settings_.sampleRate) Initialize();
    finalized_ = false;

    const kivaccelerate::DenormalGuard guard;
    const std::span<const float> block =
        measurement_->ordinary.Admit({samples, static_cast<std::size_t>(count)});
    MeasureDc(block);
    if (settings_.calculateDcOnly) return count;
    MeasureSamples(block);
    MeasureTruePeak(block);
    return count;
}

void Stats::FinalizeCalcs() {
    if (!measurement_) return;
    const auto dcSamples = static_cast<double>(measurement_->dcSampleCount);
    // The sum is in full-scale units, so a constant input of 0.01 comes out as 1 percent. Without
    // samples the division would give NaN.
    results_.dcOffsetPercent = dcSamples == 0 ? 0 : results_.dcSum / dcSamples * (100 / kFullScale);
    if (settings_.calculateDcOnly) {
        results_.totalRmsDb = 0;
    } else {
        measurement_->rms.Finalize(results_);
        detail::FinalizeSamplePeak(results_);
        measurement_->truePeak.GetPeakValue(results_.truePeakDb, results_.truePeakPosition);
    }
    finalized_ = true;
}

void Stats::GetData(StatData* out) {
    if (out == nullptr) return;
    if (!finalized_) FinalizeCalcs();
    *out = results_;
}

int Stats::RmsWindowLength() const {
    // 50 ms at 44100 Hz gives 2205 samples. A width of 0.01 ms gives 0.441, which rounds to 0 and
    // makes Process() return 0.
    return std::max(0, RoundHalfUp(settings_.rmsWindowWidthMs * settings_.sampleRate / 1000));
}

void Stats::MeasureDc(std::span<const float> block) {
    for (const float sample : block) results_.dcSum += sample * kFullScale;
    measurement_->dcSampleCount += std::ssize(block);
}

void Stats::MeasureSamples(std::span<const float> block) {
    detail::RmsStatistics& rms = measurement_->rms;
    const double dcCorrection = settings_.dcCorrectionPercent * kFullScale / 100;
    rms.StartBlock(results_);
    for (const float sample : block) {
        const long long position = rms.SampleCount();
        const double scaled = sample * kFullScale;
        const double limited = detail::LimitSample(scaled);
        // Bit depth and clipping are judged on the unlimited value, extremes and RMS on the
        // limited one.
        detail::TrackBitsUsed(scaled, results_);
        detail::TrackClipping(scaled, position, settings_.bitsPerSample, results_);
        detail::TrackExtremes(limited, position, results_);
        // The correction reaches only the unweighted value. Silence is judged before it, so that a
        // set offset cannot hide zero samples.
        rms.Add({limited - dcCorrection, measurement_->weighting.Process(limited), limited == 0}, results_);
    }
}

void Stats::MeasureTruePeak(std::span<const float> block) {
    measurement_->truePeak.Process(block.data(), block.size());
}

}  // namespace dsp
