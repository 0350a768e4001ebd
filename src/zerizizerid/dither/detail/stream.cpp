/*
 * Runs blocks of samples through dither, error feedback and rounding, and keeps the state that
 * links one block to the next. SetParams() designs the feedback weights, Initialize() resets the
 * error history, and ProcessBlock() then takes either the filtered or the unfiltered path. In the
 * adaptive modes the filtered path also measures the signal ahead at intervals and moves the
 * weights a little per frame towards a new design. Both paths leave their newest error in
 * lastError_ and errors_[0], so either can follow the other.
 */
#include <zerizizerid/dither/detail/stream.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/dither/detail/shape_curves.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace dsp {
namespace {

namespace vec = kivaccelerate::utility;
using detail::kAnalysisFrames;

constexpr int kLongestFade = 64;
constexpr int kShortestFade = 5;
constexpr double kSmallestFeedback = 1e-12;
constexpr int kLongestFixedOrder = 128;

/// A run of equal blocks never goes further between two analyses. Without a limit, blocks too short to
/// analyse would let the weights grow for ever.
constexpr int kMostGlideSteps = 2 * kAnalysisFrames - 1;
/// In units of a 16-bit step, far beyond any word. Dither louder than this is all noise, and a design takes
/// it as this loud: beyond some 2^44 the adaptive strength rule turns the strength over, and the weights of
/// such a design take many analyses to glide back from.
constexpr double kLoudestDesignedAmplitude = 0x1p32;

// Gives 0 for 4 frames, 40 for 40 and 64 for 1000.
int FadeLength(int framesAvailable) {
    return framesAvailable < kShortestFade ? 0 : std::min(kLongestFade, framesAvailable);
}

// The table's order grows by 32 above 68000 Hz and by 32 for each full 20 dB of strength beyond
// 40. An order of 32 at 96000 Hz and 60 dB becomes 32 + 32 * (1 + 1) = 96. The sum is in long long
// because a saturated strength, divided by 20 and multiplied by 32, no longer fits an int.
int FixedOrder(const Dither::Params& params) {
    constexpr int kOrderStep = 32;
    const DitherShapeCurve* builtIn = detail::FindShapeCurve(params.shaping);
    if (!builtIn) return kLongestFixedOrder;

    const long long forRate = params.sampleRate > 68000 ? 1 : 0;
    const long long forStrength = std::max(SaturatingCast(params.strengthDb - 40), 0) / 20;
    return static_cast<int>(
        std::min<long long>(builtIn->filterOrder + kOrderStep * (forRate + forStrength), kLongestFixedOrder));
}

// The size is always a power of two for the orders below the limit: order 96 at 44100 Hz asks for
// 768 points, whose log2 of 9.58 rounds to 10, hence 1024. The adaptive order of 256 gives 512
// points, which samples the curve once for each of its 257 bins.
int DesignSize(const Dither::Params& params, int order) {
    if (order >= kLongestFixedOrder) return 2 * order;
    const int pointsPerWeight = params.sampleRate > 48000 ? 1 : 8;
    return 1 << RoundHalfUp(std::log2(pointsPerWeight * order));
}

/// The latest errors, newest first, in a window that slides down an array, so that they seldom have to move.
class ErrorWindow {
public:
    // `errors` may hold at most kAdaptiveBins values, the room above kTravel.
    explicit ErrorWindow(std::span<const double> errors) : order_(errors.size()) {
        std::ranges::copy(errors, slots_.data() + newest_);
    }

    const double* Errors() const { return slots_.data() + newest_; }

    void Push(double error) {
        // Once in 512 pushes the window reaches the bottom and is copied back to the top. Source
        // and target can't overlap, as the order is at most 256.
        if (newest_ == 0) {
            std::copy_n(slots_.data(), order_, slots_.data() + kTravel);
            newest_ = kTravel;
        }
        slots_[--newest_] = error;
    }

private:
    static constexpr std::size_t kTravel = 512;

    std::array<double, kTravel + detail::kAdaptiveBins> slots_;
    std::size_t newest_ = kTravel;
    std::size_t order_;
};

}  // namespace

// The gain is 0 at the first frame of a fade-in and at the last frame of a fade-out; with a
// fade-in of 64, frame 16 gets a quarter of the feedback.
double Dither::Stream::Fades::Apply(double feedback, int frame, int framesLeft) const {
    if (frame < in) feedback *= static_cast<double>(frame) / in;
    if (framesLeft < out) feedback *= static_cast<double>(framesLeft) / out;
    return std::abs(feedback) < kSmallestFeedback ? 0 : feedback;
}

void Dither::Stream::SetParams(const Params& params) {
    const Params old = std::exchange(params_, params);
    // Set before the design below, which reads amplitude_ and params_ in the adaptive modes.
    amplitude_ = params.ditherAmount;
    resampledCurve_.reset();

    const bool sameFilter = old.pdf == params.pdf && old.shaping == params.shaping &&
                            old.adaptive == params.adaptive && old.strengthDb == params.strengthDb;
    // A shaping without a curve leaves the weights and the order alone, as ProcessBlock() does not
    // use them for it.
    if (!sameFilter && detail::HasCurve(params.shaping))
        order_ = DesignShapingFilter(params.strengthDb, nullptr, weights_);
}

void Dither::Stream::Initialize() {
    started_ = false;
    noise_.Restart();
    lastError_ = 0;
    // The history starts as noise rather than silence, so the filter has errors to work on from
    // the start.
    for (double& error : errors_) error = 2 * amplitude_ * noise_.Uniform() - 1;
}

// The designer and the analyzer are made again when next needed. The weights and errors stay.
void Dither::Stream::Deinitialize() {
    started_ = false;
    designer_.reset();
    analyzer_.reset();
}

void Dither::Stream::ProcessBlock(const float* in, float* out, int frames) {
    const kivaccelerate::DenormalGuard guard;
    const detail::Quantizer quantizer(params_);
    // The amount is given in steps of the target word, while the quantizer works in 16-bit steps:
    // at 24 bits an amount of 1 becomes 1/256.
    amplitude_ = params_.ditherAmount / quantizer.StepsPerUnit();
    const Fades fades = StartBlock(frames);
    if (frames <= 0) return;
    // The adaptive analysis looks at frames ahead, so the whole block is admitted first (into `out`).
    in = dsp::detail::AdmitIntoOutput({in, static_cast<std::size_t>(frames)}, out);

    const bool filtered = params_.shaping != DitherShaping::kNone &&
                          params_.shaping != DitherShaping::kFirstOrder && order_ > 0;
    if (filtered)
        ProcessFiltered(quantizer, fades, in, out, frames);
    else
        ProcessUnfiltered(quantizer, in, out, frames);
    // Carries the newest error of an unfiltered block into the filter's history; after a filtered
    // block the two are already equal.
    errors_[0] = lastError_;
}

// The fade-out gets only what the fade-in leaves, so the two never overlap: a first and last block
// of 100 frames fades in over 64 and out over 36.
Dither::Stream::Fades Dither::Stream::StartBlock(int frames) {
    const int fadeIn = std::exchange(started_, true) ? 0 : FadeLength(frames);
    return {fadeIn, lastFrame_ ? FadeLength(frames - fadeIn) : 0};
}

void Dither::Stream::ProcessUnfiltered(const detail::Quantizer& quantizer, const float* in, float* out,
                                       int frames) {
    double lastError = lastError_;
    // The argument's type carries the choice, so the test inside the loop is settled at compile
    // time. ForEach() works on a copy of the noise source and stores it back at the end, so the
    // callback must not draw from noise_ itself.
    const auto quantize = [&](auto feedsBack) {
        noise_.ForEach(params_.pdf, amplitude_, frames, [&](int i, double dither) {
            const auto [sample, error] = quantizer.Round(in[i], feedsBack ? lastError : 0, dither);
            out[i] = sample;
            lastError = error;
        });
    };
    if (params_.shaping == DitherShaping::kFirstOrder)
        quantize(std::true_type{});
    else
        quantize(std::false_type{});
    lastError_ = lastError;
}

void Dither::Stream::ProcessFiltered(const detail::Quantizer& quantizer, Fades fades, const float* in,
                                     float* out, int frames) {
    const bool adapts =
        params_.adaptive == DitherAdaptive::kOn || params_.adaptive == DitherAdaptive::kLimited;
    // Adapt() changes the weights but not order_, so the window keeps the right length for the
    // whole block.
    ErrorWindow window(std::span{errors_}.first(order_));
    for (int i = 0; i < frames; ++i) {
        const int framesLeft = frames - 1 - i;
        // Comes before out[i] is written, because `in` may now be the output buffer and the
        // analysis reads from frame i onwards.
        if (adapts) Adapt(in, i, framesLeft);
        const double feedback = vec::DotProduct(order_, weights_.data(), window.Errors());
        const auto [sample, error] = quantizer.Round(in[i], fades.Apply(feedback, i, framesLeft),
                                                     noise_.Next(params_.pdf, amplitude_));
        out[i] = sample;
        window.Push(error);
    }
    std::copy_n(window.Errors(), order_, errors_.begin());
    lastError_ = errors_[0];
}

void Dither::Stream::Adapt(const float* in, int frame, int framesLeft) {
    // The count starts anew with each block, and a block needs at least 513 frames to be measured
    // at all. In one of 1024, frame 0 is measured but frame 512 is not, since only 511 frames
    // follow it. Shorter blocks just use up the steps that are left.
    if (frame % kAnalysisFrames == 0 && framesLeft >= kAnalysisFrames) {
        if (!analyzer_) analyzer_ = std::make_unique<detail::MaskerAnalyzer>();
        AimAt(analyzer_->Measure(in + frame));
    } else if (stepsLeft_ > 0) {
        vec::Add_InPlace(order_, weightSteps_.data(), weights_.data());
        --stepsLeft_;
    }
}

/// Sets the weights gliding most of the way to a design for this signal, by the time of the next analysis.
void Dither::Stream::AimAt(const detail::BinValues& signalDb) {
    constexpr double kExtraStrengthAt96kDb = 10;
    constexpr double kLoudAmplitude = 256;
    constexpr double kGlideShare = 0.9;

    const double amplitude = std::min(amplitude_, kLoudestDesignedAmplitude);
    // Adds 10 dB at 96000 Hz and nothing at 44100 Hz; below that the term turns negative.
    double strengthDb = params_.strengthDb + kExtraStrengthAt96kDb * detail::RateExcess(params_.sampleRate);
    if (amplitude > kLoudAmplitude) strengthDb -= GainToDb(amplitude / kLoudAmplitude);

    Weights goal;
    DesignShapingFilter(strengthDb, &signalDb, goal);
    // A weight of 0.2 with a goal of 1.0 moves by 0.9 * 0.8 / 512 a frame and stands near 0.919
    // after 511 steps. Each analysis starts from the weights as they are then, so a change of goal
    // causes no jump.
    for (std::size_t m = 0; m < order_; ++m)
        weightSteps_[m] = kGlideShare * (goal[m] - weights_[m]) / kAnalysisFrames;
    stepsLeft_ = kMostGlideSteps;
}

/// Returns the order. `signalDb` is null unless an adaptive mode has a signal to adapt to.
std::size_t Dither::Stream::DesignShapingFilter(double strengthDb, const detail::BinValues* signalDb,
                                                Weights& weights) {
    // Fills the first `order` weights and leaves the rest untouched.
    const auto design = [&](CBezier curve, double spanDb, int order) {
        if (!designer_) designer_ = std::make_unique<detail::FeedbackDesigner>();
        const auto used = std::span{weights}.first(static_cast<std::size_t>(order));
        designer_->Design(curve, spanDb, DesignSize(params_, order), used);
        return used.size();
    };
    if (params_.adaptive == DitherAdaptive::kOff)
        return design(detail::ShapingCurve(params_, params_.curveShift), strengthDb, FixedOrder(params_));

    // The resampled curve depends on the parameters and not on the signal, so it is kept until
    // SetParams() drops it.
    if (!resampledCurve_)
        resampledCurve_ = detail::AdaptiveCurve::Resample(detail::ShapingCurve(params_, params_.curveShift));
    // Made afresh for each design, as a curve may be bent only once. Its shape and strength are
    // read after the bend.
    detail::AdaptiveCurve curve(params_, *resampledCurve_, strengthDb,
                                std::min(amplitude_, kLoudestDesignedAmplitude));
    if (signalDb) curve.BendTowards(*signalDb);
    return design(curve.ToBezier(), curve.StrengthDb(), detail::kAdaptiveBins);
}

}  // namespace dsp
