/*
 * Keeps the settings of a dither in one Params and hands copies of it to the streams, one for each
 * channel, which process the samples. A change to params_ ends in UpdateStreams(), which first
 * refits the curve and the strength if the change can move the curve. Before Initialize() the
 * streams receive nothing, so it passes the settings on itself before it starts them. Strength,
 * boost and cut are views of one value, and strengthSource_ records which was set last.
 */
#include <zerizizerid/dither/dither.h>

#include <zerizizerid/dither/detail/shape_curves.h>
#include <zerizizerid/dither/detail/stream.h>
#include <zerizizerid/utils/detail/additive_random.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/format_range.h>

#include <algorithm>
#include <cmath>

namespace dsp {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

constexpr int kFewestBits = 1;
constexpr int kMostBits = 32;

constexpr double kLowestCrossoverOverRate = 0.18;
constexpr double kCrossoverTolerance = 0.001;
constexpr int kCrossoverIterations = 5;

constexpr int kMeanIntervals = 1024;
constexpr double kCrossingStep = 0.0003;
constexpr double kLowestCrossing = 0.1;

double MeanOf(CBezier& curve) {
    double sum = 0;
    for (int i = 0; i <= kMeanIntervals; ++i) sum += curve.GetBezier(static_cast<double>(i) / kMeanIntervals);
    return sum / (kMeanIntervals + 1);
}

/// Leaves `crossing` alone if the curve never exceeds `level`.
void FindHighestCrossing(CBezier& curve, double level, double& crossing) {
    // The scan runs down from half the rate, so the first hit is the highest crossing. The negated
    // comparison also walks on where the curve yields NaN; a scan without a hit ends at or below
    // 0.1, and `crossing` keeps its value.
    double x = 1;
    while (x > kLowestCrossing && !(curve.GetBezier(x) > level)) x -= kCrossingStep;
    if (x > kLowestCrossing) crossing = x;
}

}  // namespace

// Every object seeds its channels from the same sequence, so that channels differ and objects repeat.
Dither::Dither() {
    constexpr int kSeedCount = 65536;
    detail::AdditiveRandom seeds;
    streams_.reserve(kMaxChannels);
    for (int c = 0; c < kMaxChannels; ++c)
        streams_.emplace_back(static_cast<unsigned>(seeds.Next() % kSeedCount));
}
Dither::~Dither() = default;

void Dither::Initialize() {
    for (Stream& stream : StreamsInUse()) {
        stream.SetParams(params_);
        stream.Initialize();
    }
    initialized_ = true;
}

void Dither::Deinitialize() {
    // Covers every stream, not just those in use, since ProcessTest() may have run the second one
    // on a mono dither.
    for (Stream& stream : streams_) stream.Deinitialize();
    initialized_ = false;
}

int Dither::Process(float** in, float** out, int frames) {
    if (!initialized_) Initialize();
    for (Stream& stream : StreamsInUse()) stream.ProcessBlock(*in++, *out++, frames);
    return frames;
}

int Dither::SetNumChannels(int channels) {
    // The cap is the number of streams made by the constructor; a negative count is stored as it
    // is, and StreamsInUse() treats it as none.
    if (!initialized_) numChannels_ = std::min(channels, kMaxChannels);
    return numChannels_;
}

void Dither::SetSampleRate(float sampleRate) {
    if (!kFormats.HasRate(sampleRate)) return;
    params_.sampleRate = sampleRate;
    UpdateStreams(true);
}

void Dither::SetDitherToBits(int bits) {
    params_.targetBits = std::clamp(bits, kFewestBits, kMostBits);
    UpdateStreams(false);
}

void Dither::SetSymmetric(int symmetric) {
    params_.symmetric = symmetric != 0;
    UpdateStreams(false);
}

void Dither::SetDitheringType(DitherPDF pdf, DitherShaping shaping, DitherAdaptive adaptive) {
    if (pdf != DitherPDF::kKeep) params_.pdf = pdf;
    if (shaping != DitherShaping::kKeep) params_.shaping = shaping;
    if (adaptive != DitherAdaptive::kKeep) params_.adaptive = adaptive;
    UpdateStreams(true);
}

void Dither::SetDitherAmount(double amount) {
    if (dsp::detail::TakeFinite(params_.ditherAmount, amount)) UpdateStreams(false);
}

void Dither::SetStrength(double strengthDb) {
    if (!dsp::detail::TakeFinite(params_.strengthDb, strengthDb)) return;
    strengthSource_ = StrengthSource::kStrength;
    UpdateStreams(false);
}

void Dither::SetBoostBy(double boostDb) {
    if (!dsp::detail::TakeFinite(boostDb_, boostDb)) return;
    strengthSource_ = StrengthSource::kBoost;
    // Uses the unshifted curve, as GetBoostBy() does, so that the getter gives the value back.
    // Without a built-in curve nothing is derived yet, and boostDb_ waits until SetDitheringType()
    // selects one.
    DeriveStrength(UnshiftedOffset());
    UpdateStreams(false);
}

void Dither::SetCutBy(double cutDb) {
    if (!dsp::detail::TakeFinite(cutDb_, cutDb)) return;
    strengthSource_ = StrengthSource::kCut;
    DeriveStrength(UnshiftedOffset());
    UpdateStreams(false);
}

double Dither::GetBoostBy() const {
    return (0.5 - UnshiftedOffset()) * params_.strengthDb;
}

double Dither::GetCutBy() const {
    return (0.5 + UnshiftedOffset()) * params_.strengthDb;
}

void Dither::SetCrossoverHz(double hz) {
    if (dsp::detail::TakeFinite(params_.crossoverHz, hz)) UpdateStreams(true);
}

void Dither::SetCustomShape(int count, double* points) {
    // Each point takes two doubles, so a count of 3 copies 6. The new vector replaces the old one
    // instead of overwriting it, so a stream's Params go on sharing the old points until they are
    // updated.
    params_.customPoints = count > 0 ? std::make_shared<std::vector<double>>(
                                           points, points + 2 * static_cast<std::size_t>(count))
                                     : nullptr;
    UpdateStreams(true);
}

int Dither::GetCustomShape(double** points) {
    *points = params_.customPoints ? params_.customPoints->data() : nullptr;
    return params_.customPoints ? static_cast<int>(params_.customPoints->size() / 2) : 0;
}

void Dither::SetAdaptiveParams(double marginDb, double allowanceDb) {
    if (marginDb > 0) params_.adaptiveMarginDb = marginDb;
    if (allowanceDb > 0) params_.adaptiveAllowanceDb = allowanceDb;
    UpdateStreams(false);
}

void Dither::SetLastFrame() {
    if (!initialized_) return;
    for (Stream& stream : StreamsInUse()) stream.SetLastFrame();
}

void Dither::AdjustFilterToSampleRate(double shift, double* points, int count, int firstShifted,
                                      double sampleRate) {
    detail::AdjustFilterToSampleRate(shift, points, count, firstShifted, sampleRate);
}

std::span<Dither::Stream> Dither::StreamsInUse() {
    return std::span{streams_}.first(static_cast<std::size_t>(std::max(numChannels_, 0)));
}

void Dither::UpdateStreams(bool recompute) {
    if (recompute) DeriveStrength(FitCurveToCrossover());
    if (!initialized_) return;
    for (Stream& stream : StreamsInUse()) stream.SetParams(params_);
}

/// Sets the curve shift, and returns the offset of the curve that results.
double Dither::FitCurveToCrossover() {
    // Every fit starts from the unshifted curve, or the shifts of earlier calls would add up.
    params_.curveShift = 0;
    double crossing = 0;
    double offset = ComputeOffsetValue(0, &crossing);
    if (params_.crossoverHz == 0) return offset;

    // On the curve's scale, 1 is half the rate. At 44100 Hz, a crossover of 15000 Hz gives 0.68,
    // while 5000 Hz is raised to 7938 Hz and gives 0.36.
    const double wanted =
        2 * std::max(params_.crossoverHz, kLowestCrossoverOverRate * params_.sampleRate) / params_.sampleRate;
    if (!(std::abs(wanted - crossing) > kCrossoverTolerance)) return offset;
    for (int i = 0; i < kCrossoverIterations; ++i) {
        // Moves the curve by the distance still missing. The mean can change along with the curve,
        // so one round need not land on the target, and the crossing is measured again.
        params_.curveShift = params_.curveShift - crossing + wanted;
        offset = ComputeOffsetValue(params_.curveShift, &crossing);
    }
    return offset;
}

void Dither::DeriveStrength(double offset) {
    if (!detail::FindShapeCurve(params_.shaping)) return;
    // 0.5 - offset is the curve's mean. With a mean of 0.4, a boost of 6 dB needs a strength of 6
    // / 0.4 = 15 dB, and the cut is then 0.6 * 15 = 9 dB.
    if (strengthSource_ == StrengthSource::kBoost) params_.strengthDb = boostDb_ / (0.5 - offset);
    if (strengthSource_ == StrengthSource::kCut) params_.strengthDb = cutDb_ / (0.5 + offset);
}

/// How far the curve's mean, where the error keeps its unshaped level, lies below 0.5.
double Dither::ComputeOffsetValue(double shift, double* crossover) const {
    if (!detail::HasCurve(params_.shaping)) return 0;
    CBezier curve = detail::ShapingCurve(params_, shift);
    const double mean = MeanOf(curve);
    // Callers that need only the offset pass null, which saves a scan of up to some 3000 steps.
    if (crossover) FindHighestCrossing(curve, mean, *crossover);
    return 0.5 - mean;
}

double Dither::UnshiftedOffset() const {
    return detail::FindShapeCurve(params_.shaping) ? ComputeOffsetValue(0, nullptr) : 0;
}

}  // namespace dsp
