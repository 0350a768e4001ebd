/*
 * Runs one click remover engine over separate streams, one for each channel, and rebuilds both
 * when a setting demands it. Changes of format drop the streams at once, while a new click width
 * only raises needsInitialize_ and leaves the old streams in place until the next block.
 * Initialize() is the one place that builds them. The threshold needs no rebuilding, because the
 * parameters are handed to the engine again at every block. The single-channel class forwards to a
 * remover set to one channel.
 */
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/declick/auto_click_remover.h>
#include <zerizizerid/declick/detail/click_stream.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace dsp {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

// The controls run from 0 to 100 over settings that run from 1 to 100.
constexpr float kSettingSpan = 99;
constexpr float kDefaultThreshold = 29 / kSettingSpan * 100;
constexpr float kDefaultClickWidth = 15 / kSettingSpan * 100;

// The rows follow the order of the Parameter enum, and each holds the minimum, the maximum and the
// default.
constexpr ParameterTable<AutoClickRemover::kParameterCount> kTable{{
    {0, 100, kDefaultThreshold},
    {0, 100, kDefaultClickWidth},
    {0, 1, 0},
}};

declick::CClickRemoverParams EngineParams(const AutoClickRemover& remover) {
    const auto aboveLowest = [](float control) { return control * kSettingSpan / 100; };
    const float threshold = remover.GetParameter(AutoClickRemover::kThreshold);
    const float width = remover.GetParameter(AutoClickRemover::kClickWidth);
    // The width is stored unchecked, so a NaN is replaced here before the conversion to an
    // integer. The 1.5 is the lowest setting plus a half for rounding: a control of 15.15 gives 15
    // + 1.5 = 16.5, and so 16 samples.
    return declick::CClickRemoverParams::FromSettings(
        aboveLowest(threshold) + 1,
        SaturatingCast(aboveLowest(std::isnan(width) ? kDefaultClickWidth : width) + 1.5f));
}

}  // namespace

struct AutoClickRemover::Streams {
    declick::CClickRemover engine;
    std::vector<declick::ClickStream> channels;
};

AutoClickRemover::AutoClickRemover() : parameters_(kTable) {}

// Defined here because unique_ptr can only destroy Streams where that type is complete.
AutoClickRemover::~AutoClickRemover() = default;

void AutoClickRemover::SetChannels(int numChannels) {
    // Refusal comes before Deinitialize(), so a refused count leaves the stream running. An
    // accepted one ends it, even if it is the present count.
    if (kFormats.TooManyChannels(numChannels)) return;
    numChannels = std::max(numChannels, 0);
    Deinitialize();
    numChannels_ = numChannels;
}

void AutoClickRemover::SetSampleRate(int sampleRate) {
    if (!kFormats.HasRate(sampleRate)) return;
    Deinitialize();
    sampleRate_ = sampleRate;
}

int AutoClickRemover::GetLatency() const {
    // This looks at the streams and not at needsInitialize_, so a new click width does not bring
    // the latency to 0.
    return streams_ && !streams_->channels.empty() ? declick::ClickStream::kLatency : 0;
}

void AutoClickRemover::SetParameter(int index, float value) {
    parameters_.Store(index, value);
    if (index == kClickWidth) needsInitialize_ = true;
}

float AutoClickRemover::GetParameter(int index) const {
    return parameters_.Get(index);
}

void AutoClickRemover::GetBounds(int index, float& min, float& max) const {
    parameters_.GetBounds(index, min, max);
}

void AutoClickRemover::ResetParams() {
    // Writing past SetParameter() leaves needsInitialize_ as it was, and kRunning is not touched.
    parameters_[kThreshold] = kDefaultThreshold;
    parameters_[kClickWidth] = kDefaultClickWidth;
}

void AutoClickRemover::Resume() {
    Initialize();
    parameters_[kRunning] = 1;
}

void AutoClickRemover::Suspend() {
    parameters_[kRunning] = 0;
}

void AutoClickRemover::ProcessReplacing(float** in, float** out, int numFrames) {
    const kivaccelerate::DenormalGuard guard;
    if (needsInitialize_) Initialize();
    // streams_ is not null here: whatever resets it also raises needsInitialize_, and Initialize()
    // has just answered that.
    auto& [engine, channels] = *streams_;
    engine.SetParameters(EngineParams(*this));
    for (std::size_t c = 0; c < channels.size(); ++c) channels[c].Process(engine, in[c], out[c], numFrames);
}

void AutoClickRemover::Initialize() {
    Deinitialize();
    streams_ = std::make_unique<Streams>();
    const declick::CClickRemoverParams params = EngineParams(*this);
    streams_->engine.Init(params, params.Order(), declick::kExaminedLength, sampleRate_);
    streams_->channels.resize(std::max(numChannels_, 0));
    // Lowered last, so that an exception during the set-up leaves it due for the next block.
    needsInitialize_ = false;
}

void AutoClickRemover::Deinitialize() {
    streams_.reset();
    needsInitialize_ = true;
}

SingleChannelAutoClickRemover::SingleChannelAutoClickRemover() {
    remover_.SetChannels(1);
}

void SingleChannelAutoClickRemover::SetSampleRate(int sampleRate) {
    remover_.SetSampleRate(sampleRate);
}

int SingleChannelAutoClickRemover::GetLatency() {
    // Setting up would replace the streams, so while running it is left to the next block.
    if (remover_.needsInitialize_ && !remover_.parameters_.IsOn(AutoClickRemover::kRunning))
        remover_.Initialize();
    return remover_.GetLatency();
}

void SingleChannelAutoClickRemover::SetParameter(int index, float value) {
    remover_.SetParameter(index, value);
}

float SingleChannelAutoClickRemover::GetParameter(int index) const {
    return remover_.GetParameter(index);
}

void SingleChannelAutoClickRemover::GetBounds(int index, float& min, float& max) const {
    remover_.GetBounds(index, min, max);
}

void SingleChannelAutoClickRemover::ResetParams() {
    remover_.ResetParams();
}

void SingleChannelAutoClickRemover::Resume() {
    remover_.Resume();
}

void SingleChannelAutoClickRemover::Suspend() {
    remover_.Suspend();
}

void SingleChannelAutoClickRemover::Process(float* in, float* out, int numFrames) {
    // The addresses of the two pointers serve as channel arrays of length one, which is why the
    // constructor must set one channel.
    remover_.ProcessReplacing(&in, &out, numFrames);
}

}  // namespace dsp
