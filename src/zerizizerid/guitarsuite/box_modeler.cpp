/*
 * Convolves each channel with a cabinet response split in two, a direct-form head for the first
 * taps and a partitioned tail for the rest, and mixes their sum with the dry signal. A stereo pair
 * then passes through one delay line per channel and a side gain. Changes of rate, layout, model
 * or microphone rebuild the filters at once, so processing finds them ready. The audio is
 * overwritten in place, in pieces that fit the scratch buffers, which makes the order of steps
 * matter.
 */
#include <zerizizerid/guitarsuite/box_modeler.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/filters/block_fir_filter.h>
#include <zerizizerid/framework/delay_line.h>
#include <zerizizerid/guitarsuite/box_impulses.h>
#include <zerizizerid/guitarsuite/detail/tail_convolver.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/detail/pieces.h>
#include <zerizizerid/utils/detail/side_gain.h>

#include <algorithm>

namespace dsp::guitarsuite::boxmodeler {
namespace {

constexpr auto kFormats = dsp::detail::kMaskedFormats;

constexpr float kMaxSeparationMs = 30;

// The direct-form head covers exactly the time that the tail needs to gather a partition.
constexpr std::size_t kHeadTaps = detail::TailConvolver::kPartitionFrames;

}  // namespace

BoxModeler::BoxModeler(float sampleRate, const kivmediatypes::AudioChannelLayout& layout, int maxBlockSize)
    : sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      layout_(kFormats.LayoutOrNone(layout)),
      maxBlockSize_(kFormats.HasMaximum(maxBlockSize) ? maxBlockSize : 0) {
    RebuildDelayLines();
    UpdateSetBoxModelMicType();
    AdjustTempBuffers();
}

BoxModeler::~BoxModeler() = default;

void BoxModeler::SetSampleRate(float sampleRate) {
    if (!kFormats.HasRate(sampleRate) || sampleRate == sampleRate_) return;
    sampleRate_ = sampleRate;
    RebuildDelayLines();
    UpdateSetBoxModelMicType();
}

void BoxModeler::SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout) {
    if (kFormats.TooManyChannels(layout.size()) || layout == layout_) return;
    layout_ = layout;
    // Each step depends on the channel count: delay lines exist only for stereo, and each channel
    // has its own scratch output and its own head.
    RebuildDelayLines();
    AdjustTempBuffers();
    UpdateSetBoxModelMicType();
}

void BoxModeler::SetMaxProcessingBlockSize(int maxBlockSize) {
    if (!kFormats.HasMaximum(maxBlockSize) || maxBlockSize == maxBlockSize_) return;
    maxBlockSize_ = maxBlockSize;
    AdjustTempBuffers();
    for (const auto& head : heads_) head->Allocate(static_cast<unsigned>(maxBlockSize_));
}

void BoxModeler::SetMixPercent(float percent) {
    dsp::detail::TakeFinite(mixPercent_, percent);
}

void BoxModeler::SetMicSeparation(float ms) {
    // The delay lines hold their own setting, so a new separation is passed on to them. Mix and
    // spread are read afresh for each piece and need only be stored.
    if (dsp::detail::TakeFinite(separationMs_, ms)) UpdateSeparation();
}

void BoxModeler::SetMicSpread(float spread) {
    dsp::detail::TakeFinite(spread_, spread);
}

void BoxModeler::SetBoxModel(unsigned model) {
    boxModel_ = model;
    UpdateSetBoxModelMicType();
}

void BoxModeler::SetMicType(unsigned mic) {
    micType_ = mic;
    UpdateSetBoxModelMicType();
}

void BoxModeler::ProcessInPlace(unsigned frames, float* const* channels,
                                const kivcore::utility::ChannelFlags& silent) {
    const kivaccelerate::DenormalGuard guard;
    // The microphones' delays take channel 1 along with channel 0, marked or not.
    kivcore::utility::ChannelFlags untouched = silent;
    if (IsStereo() && !silent.Test(0)) untouched.Clear(1);
    // Runs before the filters, since a NaN taken into a filter's history would spoil later output
    // as well.
    dsp::detail::SilenceBadSamples(channels, layout_.size(), frames, untouched);

    // The scratch holds one maximum block, so a longer one is taken in pieces.
    const auto largest = static_cast<unsigned>(wet_.size());
    dsp::detail::ForEachPiece(frames, largest, [&](unsigned first, unsigned pieceFrames) {
        for (std::size_t channel = 0; channel < layout_.size(); ++channel)
            pieceChannels_[channel] = channels[channel] + first;
        ProcessPiece(pieceFrames, pieceChannels_.data(), silent);
    });
}

void BoxModeler::ProcessPiece(unsigned frames, float* const* channels,
                              const kivcore::utility::ChannelFlags& silent) {
    // The tail must run first: it reads the dry samples, which ConvolveAndMix() then overwrites in
    // place.
    RunPartitionedConvolution(frames, channels, silent);
    for (std::size_t channel = 0; channel < layout_.size(); ++channel)
        if (!silent.Test(channel)) ConvolveAndMix(frames, channel, channels[channel]);
    // Needs both channels mixed already, because the side gain combines them.
    if (IsStereo() && !silent.Test(0)) PlaceMicrophones(frames, channels[0], channels[1]);
}

void BoxModeler::Reset() {
    for (const auto& head : heads_) head->Reset();
    if (tail_) tail_->Reset();
    for (const auto& line : delayLines_) line->Reset();
}

void BoxModeler::UpdateSetBoxModelMicType() {
    kivcore::utility::SmallBlockAllocator::vector<float> impulse;
    GenerateImpulse(impulse, sampleRate_, boxModel_, micType_);

    // A response no longer than a partition lies wholly in the head, which leaves the tail null.
    // Were a partition 256 frames, 1000 taps would split into 256 and 744.
    const auto headTaps = static_cast<unsigned>(std::min(impulse.size(), kHeadTaps));
    heads_.resize(layout_.size());
    for (auto& head : heads_) {
        head = std::make_unique<BlockFIRFilter>(impulse.data(), headTaps, 0);
        head->Allocate(static_cast<unsigned>(maxBlockSize_));
    }

    const auto tailTaps = std::span<const float>(impulse).subspan(headTaps);
    tail_ = tailTaps.empty() ? nullptr : std::make_unique<detail::TailConvolver>(layout_.size(), tailTaps);
}

void BoxModeler::AdjustTempBuffers() {
    // With a maximum of 0 the scratch still holds kHeadTaps frames, so ProcessInPlace() does not
    // cut a block into pieces of 0 frames.
    const auto frames = static_cast<std::size_t>(std::max<int>(maxBlockSize_, kHeadTaps));
    wet_.resize(frames);
    tailOutputs_.resize(layout_.size());
    pieceChannels_.resize(layout_.size());
    // Resizing can move a buffer, so the pointers are collected anew each time.
    tailOutputPointers_.clear();
    for (auto& output : tailOutputs_) {
        output.resize(frames);
        tailOutputPointers_.push_back(output.data());
    }
}

void BoxModeler::RebuildDelayLines() {
    delayLines_.resize(IsStereo() ? 2 : 0);
    for (auto& line : delayLines_) line = std::make_unique<utility::DelayLine>(sampleRate_, kMaxSeparationMs);
    // The new lines have not yet been given the separation in force, so it is set again.
    UpdateSeparation();
}

void BoxModeler::UpdateSeparation() {
    if (!IsStereo()) return;
    // At most one line delays: a separation of 10 ms gives 10 and 0, and one of -5 ms gives 0 and
    // 5.
    delayLines_[0]->SetDelayMillis(std::max(0.0f, separationMs_));
    delayLines_[1]->SetDelayMillis(std::max(0.0f, -separationMs_));
}

void BoxModeler::RunPartitionedConvolution(unsigned frames, const float* const* in,
                                           const kivcore::utility::ChannelFlags& silent) {
    if (tail_) tail_->Process(frames, in, tailOutputPointers_.data(), silent);
}

void BoxModeler::ConvolveAndMix(unsigned frames, std::size_t channel, float* samples) {
    using namespace kivaccelerate::utility;
    // The head's output goes to the scratch, since the dry samples are still needed for the mix
    // below.
    dsp::detail::ProcessAdmitted(*heads_[channel], frames, samples, wet_.data());
    if (tail_) Add_InPlace(frames, tailOutputPointers_[channel], wet_.data());

    // At 25 percent the gains are 0.75 dry and 0.25 wet. Nothing clamps them: 150 percent gives
    // -0.5 and 1.5.
    const float wetGain = mixPercent_ * 0.01f;
    MulConstant_InPlace(frames, samples, 1 - wetGain);
    MulConstant_InPlace(frames, wet_.data(), wetGain);
    Add_InPlace(frames, wet_.data(), samples);
}

void BoxModeler::PlaceMicrophones(unsigned frames, float* left, float* right) {
    dsp::detail::ProcessAdmitted(*delayLines_[0], frames, left);
    dsp::detail::ProcessAdmitted(*delayLines_[1], frames, right);
    dsp::detail::ScaleSide(frames, left, right, spread_);
}

}  // namespace dsp::guitarsuite::boxmodeler
