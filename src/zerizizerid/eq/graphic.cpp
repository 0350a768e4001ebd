/*
 * Stores the equaliser's parameters and turns changes to them into work for an engine made of an
 * impulse and a convolver. Setters record in the pending state what is stale: the engine itself,
 * the whole impulse or a single band. Initialize builds the engine, and SetRuntimeParams then
 * brings the impulse up to date and hands its taps to the convolver. ProcessOneSample does the
 * second step by itself but never the first, and writes zeros while the first is due.
 */
#include <zerizizerid/eq/graphic.h>

#include <zerizizerid/eq/detail/graphic_impulse.h>
#include <zerizizerid/eq/detail/zero_phase_convolver.h>
#include <zerizizerid/utils/detail/format_range.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

constexpr int kMaxBands = 30;
constexpr int kBandsPerStep = 10;
constexpr int kChunkBytes = Graphic::kParameterCount * sizeof(float);
constexpr double kRangeMarginDb = 0.01;
constexpr double kSmallestChange = 1e-7;

constexpr auto kTable = [] {
    ParameterTable<Graphic::kParameterCount> table;
    // Gives every row the bounds of a band gain; the five other parameters are then overwritten.
    table.fill({-70, 70, 0});
    table[Graphic::kHalfLength] = {10, 8192, 1000};
    table[Graphic::kOutputGain] = {-64, 64, 0};
    table[Graphic::kRange] = {1.5f, 120, 48};
    table[Graphic::kFlatten] = {0, 1, 0};
    table[Graphic::kBandCount] = {-0.5f, 2.49f, 0, ParameterKind::kDiscrete};
    return table;
}();

/// The gain just inside the range, on the side of `gainDb`.
float RangeLimit(float rangeDb, float gainDb) {
    // With a range of 48 dB, a gain of -30 becomes -23.99.
    return std::copysign(static_cast<float>(rangeDb / 2 - kRangeMarginDb), gainDb);
}

}  // namespace

struct Graphic::Engine {
    Engine(int halfLength, int bands, int sampleRate, int channels)
        : impulse(halfLength, bands, sampleRate), convolver(halfLength, channels) {}

    detail::GraphicImpulse impulse;
    detail::ZeroPhaseConvolver convolver;
};

Graphic::Graphic() : parameters_(kTable) {}

Graphic::Graphic(const Graphic& other) : Graphic() {
    *this = other;
}

Graphic& Graphic::operator=(const Graphic& other) {
    if (this == &other) return *this;
    parameters_ = other.parameters_;
    channels_ = other.channels_;
    sampleRate_ = other.sampleRate_;
    bandCount_ = other.bandCount_;
    running_ = other.running_;
    // Everything counts as stale for the copy. If the source had an engine, the copy builds its
    // own at once and designs the impulse on first use; otherwise it stays uninitialised like the
    // source.
    pending_ = {};
    engine_.reset();
    if (!other.pending_.initialization) Initialize();
    return *this;
}

Graphic::~Graphic() = default;

void Graphic::SetParameter(int index, float value) {
    if (!parameters_.IsValid(index)) return;
    if (index == kFlatten) {
        // Clears all 30 gains, whatever the band count. The value passed in is neither checked nor
        // stored.
        for (int band = 0; band < kMaxBands; ++band) parameters_[kFirstBandGain + band] = 0;
        pending_.fullUpdate = true;
        return;
    }
    value = parameters_.Info(index).OrMidpoint(value);
    if (value == parameters_[index]) return;

    if (index == kHalfLength || index == kBandCount) {
        if (parameters_.Set(index, value)) ChangeStructure();
    } else if (index == kOutputGain) {
        // Needs no pending flag, because the gain is read again for each convolver block.
        parameters_[index] = value;
    } else if (index == kRange) {
        SetRange(value);
    } else {
        SetBandGain(index - kFirstBandGain, value);
    }
}

float Graphic::GetParameter(int index) const {
    return parameters_.Get(index);
}

void Graphic::GetBounds(int index, float& lower, float& upper) {
    parameters_.GetBounds(index, lower, upper);
}

void Graphic::SetChannels(int channels) {
    if (kFormats.TooManyChannels(channels)) return;
    channels = std::max(channels, 0);
    if (std::exchange(channels_, channels) != channels) pending_ = {};
}

void Graphic::SetSampleRate(int sampleRate) {
    if (!kFormats.HasRate(sampleRate)) return;
    if (std::exchange(sampleRate_, sampleRate) != sampleRate) pending_ = {};
}

void Graphic::Suspend() {
    running_ = false;
}

void Graphic::Resume() {
    running_ = true;
    // Must come first, since SetRuntimeParams uses the engine. Building a new one even when
    // nothing is pending is what drops the old audio.
    Initialize();
    SetRuntimeParams();
}

int Graphic::GetChunk(void** data, bool) {
    // Points at the live parameters, not at a snapshot, so later changes show through the pointer.
    if (data) *data = &parameters_[0];
    return kChunkBytes;
}

int Graphic::SetChunk(void* data, int size, bool) {
    const int bytes = std::clamp(size, 0, kChunkBytes);
    if (!data) return bytes;
    // The source may be the very pointer that GetChunk gave out, so the ranges may overlap.
    std::memmove(&parameters_[0], data, static_cast<std::size_t>(bytes));
    // Stops before the band count, which ChangeStructure judges for itself.
    for (int index = 0; index < kBandCount; ++index)
        if (index != kFlatten) parameters_[index] = parameters_.Info(index).OrMidpoint(parameters_[index]);
    ChangeStructure();
    return bytes;
}

int Graphic::GetLatency() const {
    if (!running_) {
        if (pending_.initialization) Initialize();
        SetRuntimeParams();
    }
    // While running, this is the latency of the present engine, even if a rebuild is pending;
    // without an engine it is 0.
    return engine_ ? engine_->convolver.Latency() : 0;
}

void Graphic::ProcessOneSample(float* in, float* out) {
    if (pending_.initialization) {
        std::fill_n(out, channels_, 0.0f);
        return;
    }
    if (pending_.fullUpdate || pending_.band) SetRuntimeParams();
    if (engine_->convolver.Exchange(in, out)) engine_->convolver.FilterBlock(parameters_[kOutputGain]);
}

void Graphic::UpdateImpulses() {
    // Builds only the engine. The full update stays pending, and the next processed sample carries
    // it out.
    if (pending_.initialization) Initialize();
}

void Graphic::SetRange(float rangeDb) {
    // Rounds to tenths, with an exact half going down: 47.96 becomes 48, but 47.95 becomes 47.9.
    rangeDb = static_cast<float>(std::trunc(rangeDb * 10.0 + 0.499) / 10);
    parameters_[kRange] = rangeDb;
    const float selector = parameters_[kBandCount];
    const int bands = selector == 1 ? 20 : selector == 2 ? 30 : 10;
    for (int band = 0; band < bands; ++band) {
        float& gainDb = parameters_[kFirstBandGain + band];
        // The stored gain itself is cut, so widening the range later does not bring it back.
        if (std::abs(gainDb) > rangeDb / 2) gainDb = RangeLimit(rangeDb, gainDb);
    }
    pending_.fullUpdate = true;
}

void Graphic::SetBandGain(int band, float gainDb) {
    float& stored = parameters_[kFirstBandGain + band];
    if (std::abs(gainDb - stored) <= kSmallestChange) return;
    const float rangeDb = parameters_[kRange];
    stored = std::abs(gainDb) >= rangeDb / 2 ? RangeLimit(rangeDb, gainDb) : gainDb;

    // A band beyond the present count keeps its gain for a later structure, but has no part in the
    // current impulse.
    if (band >= bandCount_) return;
    // There is room for one pending band, so a second change before the next update, even to the
    // same band, asks for a full one.
    if (pending_.band)
        pending_.fullUpdate = true;
    else
        pending_.band = band;
}

void Graphic::ChangeStructure() {
    // A chunk may hold any selector; one that names no band count keeps the present one.
    const float selector = parameters_[kBandCount];
    // The cast truncates toward zero: -0.5 gives 10 bands, 1 gives 20 and 2.49 gives 30. NaN fails
    // the test and never reaches the cast.
    if (selector > -1 && selector < 3) bandCount_ = kBandsPerStep * (static_cast<int>(selector) + 1);
    pending_ = {};
}

void Graphic::Initialize() const {
    const auto halfLength = static_cast<int>(kTable[kHalfLength].OrMidpoint(parameters_[kHalfLength]));
    engine_ = std::make_unique<Engine>(halfLength, bandCount_, sampleRate_, std::max(channels_, 0));
    pending_ = {};
    // The full update stays pending, because the new impulse has not seen the band gains yet.
    pending_.initialization = false;
}

void Graphic::SetRuntimeParams() const {
    detail::GraphicImpulse& impulse = engine_->impulse;
    const auto update = [&](int band) { impulse.UpdateImpulse(band, parameters_[kFirstBandGain + band]); };
    // A full update takes precedence and starts again from a flat impulse, which also covers any
    // single band noted earlier. A single band is applied to the impulse as it stands.
    if (pending_.fullUpdate) {
        impulse.BuildFlatImpulse();
        for (int band = 0; band < bandCount_; ++band) update(band);
    } else if (pending_.band) {
        update(*pending_.band);
    } else {
        return;
    }
    engine_->convolver.ComputeFilterXfm(impulse.Taps());
    pending_.fullUpdate = false;
    pending_.band.reset();
}

}  // namespace dsp
