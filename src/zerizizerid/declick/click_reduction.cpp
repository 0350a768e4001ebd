/*
 * Wraps an engine that works on interleaved samples for callers that keep each channel in its own
 * buffer. The engine is built for one rate and one channel count, so a change of either goes
 * through InitEngine(), while the block size only concerns the interleaving buffer. A null engine_
 * is a valid state, in which ProcessInPlace() passes the audio through.
 */
#include <zerizizerid/declick/click_reduction.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/declick/detail/reduction/engine.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <stdexcept>

namespace dsp::clickreduction {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

}  // namespace

ClickReduction::ClickReduction(int maxProcessingBlockSize, float sampleRate,
                               const kivmediatypes::AudioChannelLayout& layout)
    : sampleRate_(sampleRate),
      maxBlockSize_(
          std::max(kFormats.MaximumOr(kFormats.LayoutOrNone(layout).size(), maxProcessingBlockSize, 0), 0)),
      layout_(kFormats.LayoutOrNone(layout)),
      engine_(nullptr, DestroyEngine) {
    InitEngine();
    MakeRoomFor(maxBlockSize_);
}

ClickReduction::ClickReduction(const ClickReduction& other)
    : ClickReduction(other.maxBlockSize_, other.sampleRate_, other.layout_) {}

ClickReduction::~ClickReduction() = default;

void ClickReduction::TransformBegin(float sampleRate) {
    SetSampleRate(sampleRate);
    // Needed when the rate is unchanged, since SetSampleRate() then returns without a new engine.
    Reset();
}

void ClickReduction::SetSampleRate(float sampleRate) {
    if (sampleRate == sampleRate_) return;
    sampleRate_ = sampleRate;
    InitEngine();
}

void ClickReduction::SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout) {
    if (kFormats.TooManyChannels(layout.size(), maxBlockSize_) || layout == layout_) return;
    layout_ = layout;
    InitEngine();
    MakeRoomFor(maxBlockSize_);
}

void ClickReduction::SetMaxProcessingBlockSize(int frames) {
    if (!kFormats.HasMaximumFor(layout_.size(), frames)) return;
    frames = std::max(frames, 0);
    // Comes before the assignment, so that a failed allocation leaves the old maximum in force.
    MakeRoomFor(frames);
    maxBlockSize_ = frames;
}

void ClickReduction::ProcessInPlace(unsigned frames, float* const* channels) {
    if (!engine_) {
        // Passed through, a bad sample is taken as 0 here as everywhere else.
        detail::SilenceBadSamples(channels, layout_.size(), frames);
        return;
    }
    const kivaccelerate::DenormalGuard guard;
    // Done before the samples are touched, so an exception here leaves the caller's audio as it
    // was.
    MakeRoomFor(frames);
    detail::SilenceBadSamples(channels, layout_.size(), frames);

    const std::size_t stride = layout_.size();
    // With two channels, frame 3 of channel 1 goes to index 3 * 2 + 1 = 7.
    for (std::size_t c = 0; c < stride; ++c)
        for (std::size_t i = 0; i < frames; ++i) interleaved_[i * stride + c] = channels[c][i];
    ProcessEngine(engine_.get(), frames, interleaved_.data());
    for (std::size_t c = 0; c < stride; ++c)
        for (std::size_t i = 0; i < frames; ++i) channels[c][i] = interleaved_[i * stride + c];
}

unsigned ClickReduction::GetSystemDelay() const {
    return GetEngineDelay(engine_.get());
}

void ClickReduction::Reset() {
    ResetEngine(engine_.get());
}

void ClickReduction::InitEngine() {
    // Frees the old engine before asking for the new one, so the two never take up memory
    // together. If creation fails, engine_ stays null.
    FreeEngine();
    Engine* engine = nullptr;
    if (CreateEngine(&engine, sampleRate_, static_cast<unsigned>(layout_.size()))) engine_.reset(engine);
}

void ClickReduction::FreeEngine() {
    engine_.reset();
}

// The buffer only grows. Two channels of 480 frames need 960 floats, and a later block of 256
// changes nothing. The division tests the size without overflowing, and the early return keeps it
// from dividing by zero.
void ClickReduction::MakeRoomFor(std::size_t frames) {
    if (layout_.empty()) return;
    if (frames > interleaved_.max_size() / layout_.size()) throw std::length_error("vector<T> too long");
    if (frames * layout_.size() > interleaved_.size()) interleaved_.resize(frames * layout_.size());
}

}  // namespace dsp::clickreduction
