/*
 * Keeps the settings and the stream built from them in step. A change that needs other buffers
 * drops the stream or sets rebuildPending_, and the next Process() builds a new one, so several
 * such changes in a row cost one rebuild. Assign() and Resume() rebuild at once.
 */
#include <zerizizerid/denoise/detail/adaptive/reducer.h>
#include <zerizizerid/utils/detail/format_range.h>

#include <cmath>

namespace dsp::denoise {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

}  // namespace

AdaptiveReducer::AdaptiveReducer(const AdaptiveSettings& settings) : settings_(settings) {
    Initialize();
}

void AdaptiveReducer::Assign(const AdaptiveSettings& settings) {
    settings_ = settings;
    Initialize();
}

void AdaptiveReducer::SetChannels(int channels) {
    // Refused before the stream is dropped, so a bad count leaves the running one untouched.
    if (kFormats.TooManyChannels(channels)) return;
    channels = std::max(channels, 0);
    Deinitialize();
    settings_.channels = channels;
}

void AdaptiveReducer::SetSampleRate(int sampleRate) {
    if (sampleRate > kFormats.highestRate) return;
    Deinitialize();
    settings_.sampleRate = sampleRate;
}

void AdaptiveReducer::SetParameter(int index, float value) {
    if (!std::isfinite(value)) return;
    rebuildPending_ |= settings_.Set(index, value);
    const AdaptiveSettings::EngineField field = AdaptiveSettings::LiveField(index);
    if (!field || !stream_) return;
    // Sends the stored value, not the argument, because Set() may have limited it: a reduction of
    // -6 reaches the engines as 0.
    stream_->SetParameterValue(field, settings_.parameters[index]);
    stream_->FollowLearning(settings_);
}

void AdaptiveReducer::Resume() {
    settings_.parameters[AdaptiveSettings::kRunning] = 1;
    Initialize();
}

void AdaptiveReducer::Suspend() {
    settings_.parameters[AdaptiveSettings::kRunning] = 0;
}

void AdaptiveReducer::Process(const float* const* in, float* const* out, int frames) {
    if (rebuildPending_ || !stream_) Initialize();
    if (stream_) stream_->Process(in, out, frames);
}

int AdaptiveReducer::GetLatency() const {
    return stream_ ? settings_.Geometry().latency : 0;
}

void AdaptiveReducer::Initialize() {
    Deinitialize();
    rebuildPending_ = false;
    // Without channels there is no stream, and Process() then leaves the output unwritten.
    if (settings_.channels < 1) return;
    // The overlap follows from the size and mode, so a value set by the host is replaced: a size
    // of 4096 gives 8.
    settings_.parameters[AdaptiveSettings::kOverlap] = static_cast<float>(settings_.Geometry().overlap);
    stream_.emplace(settings_, noiseRandom_);
    stream_->FollowLearning(settings_);
}

void AdaptiveReducer::Deinitialize() {
    stream_.reset();
}

}  // namespace dsp::denoise
