/*
 * Turns rate and filter settings into a polyphase conversion and runs blocks through it. The
 * setters for rates and order work out the latency and the start of the stream's clock at once,
 * while the table waits for Initialize(), which finds or builds one only if settings_ differs from
 * prepared_. ProcessInternal() initializes on demand, copies when the rates are equal, and
 * otherwise hands the block to the SincStream, which carries history and clock from block to
 * block.
 */
#include <zerizizerid/resample/resample.h>

#include <kivaccelerate/copy.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/resample/detail/sinc_stream.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace dsp {
namespace {

/// The transition band narrows as this number over the order.
constexpr double kTransitionTaps = 12.5;
// At this shift the scale for a falling rate is exactly step / phases, the ratio of the rates.
constexpr double kNeutralDownShift = 0.31;
constexpr double kUpShiftWeight = 0.6;

/// Keeps a start phase that is a whole number from being rounded down into the row before.
constexpr double kPhaseNudge = 1e-12;

bool IsWhole(double rate) {
    return rate == std::floor(rate);
}

}  // namespace

Resample::Resample() : stream_(std::make_unique<detail::SincStream>()) {
    // The default settings have no phases yet, so this sets the latency and leaves the clock
    // alone.
    PreComputeStuff();
}

Resample::~Resample() = default;

void Resample::SetSampleRates(int source, int destination) {
    SetSampleRates(static_cast<float>(source), static_cast<float>(destination), true);
}

void Resample::SetSampleRates(float source, float destination, bool roundToWhole) {
    if (initialized_) return;
    if (source > 0) settings_.sourceRate = source;
    if (destination > 0) settings_.destRate = destination;
    // Rounding can itself make the rates equal, as with 44100.2 and 44100.4, and then no
    // conversion is set up.
    if (roundToWhole && !RatesAreEqual()) {
        settings_.sourceRate = std::round(settings_.sourceRate);
        settings_.destRate = std::round(settings_.destRate);
    }
    // Comes first, since PreComputeStuff() starts the clock from the phases and the step.
    ChoosePhases();
    PreComputeStuff();
}

void Resample::SetFilterOrder(int order) {
    if (initialized_) return;
    // 256 and 255 both give 255, and 0 gives 1. An odd order makes the delay a whole number of
    // input samples, 127 for 255.
    settings_.order = (std::max(order, 1) - 1) | 1;
    PreComputeStuff();
}

void Resample::SetNyquistShift(double shift) {
    // The shift affects neither latency nor clock, so storing it for CutoffScale() is enough.
    if (!initialized_) settings_.nyquistShift = shift;
}

int Resample::GetOutputBufferSize(int inputCount) const {
    // The spare two cover the fraction and the phase at which a block begins: 480 samples from
    // 48000 to 44100 Hz ask for 441 + 2.
    return SaturatingCast(static_cast<double>(inputCount) * settings_.destRate / settings_.sourceRate + 2);
}

/// Reduces the ratio of the rates to step / phases.
void Resample::ChoosePhases() {
    const double source = settings_.sourceRate;
    const double dest = settings_.destRate;
    const auto inRange = [](double rate) { return rate > 0 && rate <= 0x1p31; };
    if (RatesAreEqual() || !inRange(source) || !inRange(dest)) {
        settings_.phases = 0;
        return;
    }
    settings_.phases = detail::kMaxPhases;
    if (IsWhole(source) && IsWhole(dest)) {
        const auto wholeDest = static_cast<std::int64_t>(dest);
        // From 48000 to 44100 Hz the divisor is 300, which gives 147 phases and a step of 160.
        // From 48000 to 44101 Hz it is 1, so the phases are capped at 1000 and the step is not
        // whole.
        const std::int64_t reduced = wholeDest / std::gcd(static_cast<std::int64_t>(source), wholeDest);
        settings_.phases = static_cast<int>(std::min<std::int64_t>(reduced, detail::kMaxPhases));
    }
    settings_.step = source * settings_.phases / dest;
}

/// Starting the clock at the fraction of the filter's delay leaves a delay of whole output samples.
void Resample::PreComputeStuff() {
    if (RatesAreEqual()) {
        latency_ = 0;
        return;
    }
    // In output samples: 116.68125 for order 255 from 48000 to 44100 Hz. The fraction times the
    // step of 160 starts the clock at phase 109.
    const double delay = 0.5 * settings_.destRate * (settings_.order - 1) / settings_.sourceRate;
    latency_ = SaturatingCast(delay);
    if (settings_.phases == 0) return;
    stream_->clock = {.phases = settings_.phases, .step = settings_.step};
    stream_->clock.Advance(settings_.step * (delay - std::floor(delay) + kPhaseNudge));
    stream_->Rewind();
}

double Resample::CutoffScale() const {
    // A longer filter weakens the effect of the shift. With the default order and shift, 48000 to
    // 44100 Hz has a transition of 0.049 and a scale of 160 / 147.08 = 1.0879, just under the
    // plain ratio of 1.0884.
    const double transition = kTransitionTaps / settings_.order;
    if (settings_.sourceRate <= settings_.destRate)
        return 1 / (1 - kUpShiftWeight * transition * settings_.nyquistShift);
    const double shift = transition * (settings_.nyquistShift - kNeutralDownShift);
    return settings_.step / (settings_.phases - shift * settings_.step);
}

void Resample::Initialize() {
    // The table still fits, as after Deinitialize(false) with nothing changed, so only the history
    // is silenced.
    if (prepared_ == settings_) {
        stream_->Clear();
        initialized_ = true;
        return;
    }
    // Comes before the test of the phases, so that a change to equal rates also lets go of the old
    // table.
    Deinitialize(true);
    if (settings_.phases == 0) return;

    // The cut-off scale is not part of the key. A new setting that CutoffScale() reads has to be
    // added here too, or the cache could return a table with another cut-off.
    const CoeffTableKey key{.sourceRate = SaturatingCast(settings_.sourceRate),
                            .destRate = SaturatingCast(settings_.destRate),
                            .phases = settings_.phases,
                            .order = settings_.order,
                            .nyquistShift = settings_.nyquistShift,
                            .noiseFloorDb = settings_.noiseFloorDb};
    auto table = detail::FindInCache(key);
    if (!table) {
        table = std::make_shared<const CoeffTableStore>(key, CutoffScale());
        detail::AddToCache(table);
    }
    stream_->Open(std::move(table));
    // Set only once the table is in place: if building it throws, prepared_ stays empty and the
    // next call tries again.
    prepared_ = settings_;
    initialized_ = true;
}

void Resample::Deinitialize(bool release) {
    if (release) {
        stream_->Close();
        prepared_.reset();
    }
    initialized_ = false;
}

int Resample::Process(const float* input, float* output, int count) {
    if (!input || !output) return 0;
    return detail::ConvertOrdinary(input, output, count, [this](const float* in, float* out, int frames) {
        return ProcessInternal(in, out, frames, false);
    });
}

int Resample::Process2(const float* input, float* output, int count) {
    return ProcessInternal(input, output, count, true);
}

int Resample::ProcessInternal(const float* input, float* output, int count, bool outputDriven) {
    if (count <= 0 || !input || !output) return 0;
    if (!initialized_) Initialize();
    // Equal rates never set initialized_, so this test has to precede the one below, which would
    // return 0.
    if (RatesAreEqual()) {
        kivaccelerate::utility::Copy(static_cast<std::size_t>(count), input, output);
        return count;
    }
    if (!initialized_) return 0;
    const kivaccelerate::DenormalGuard guard;
    return outputDriven ? stream_->Pull(input, output, count) : stream_->Push(input, output, count);
}

}  // namespace dsp
