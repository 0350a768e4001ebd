#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/export.h>
#include <kivcore/flags.h>
#include <kivcore/ref_counted.h>
#include <kivmediatypes/channel_layout.h>

#include <memory>
#include <vector>

namespace dsp {
class BlockFIRFilter;
}
namespace dsp::utility {
class DelayLine;
}
namespace dsp::guitarsuite::detail {
class TailConvolver;
}

namespace dsp::guitarsuite::boxmodeler {

/// Plays every channel through one of 15 speaker cabinets and one of 3 microphones (see GenerateImpulse()).
///
/// Ready once constructed, and without latency. Its setters refuse a NaN or an infinity, which leaves the
/// value in force. A new model, microphone, rate or layout allocates, is slow
/// away from 44.1 kHz and cuts off what is still ringing. A new block size may allocate; nothing else does.
/// One thread at a time.
class ZERIZIZERID_API BoxModeler : public kivcore::utility::RefCountedObject,
                                   public virtual kivcore::utility::RefCountedInterface {
public:
    /// `sampleRate` is in Hz. A block longer than `maxBlockSize` frames is taken in pieces, with the output
    /// of the same stream in short blocks.
    BoxModeler(float sampleRate, const kivmediatypes::AudioChannelLayout& layout, int maxBlockSize);
    BoxModeler(const BoxModeler&) = delete;
    BoxModeler& operator=(const BoxModeler&) = delete;
    ~BoxModeler() override;

    /// A change also resets. It runs 1 Hz to 768 kHz, 1 to 64 channels (as many as the silence mask that it
    /// reads names) and maxima up to 2^20 frames: each of these refuses a value beyond those and keeps its
    /// own, but takes an empty layout as none; the constructor takes 44.1 kHz, no channels or a maximum of 0
    /// in its place.
    void SetSampleRate(float sampleRate);
    void SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout);
    void SetMaxProcessingBlockSize(int maxBlockSize);

    /// The wet share, 0 to 100 (the default). Not clamped.
    void SetMixPercent(float percent);

    /// Stereo only: up to 30 ms delays channel 0, down to -30 ms channel 1, dry signal included. 0 by
    /// default.
    void SetMicSeparation(float ms);

    /// Stereo only: the gain of the side signal, from 0 (mono) to 1 (the default). Not clamped.
    void SetMicSpread(float spread);

    /// Models 0 to 14 and microphones 0 to 2, both 0 by default. While either is out of range, both act as 0.
    void SetBoxModel(unsigned model);
    void SetMicType(unsigned mic);

    /// A channel marked in `silent` is not convolved, and its history waits for it. Separation and spread
    /// act on both channels unless channel 0 is marked. Each channel that is processed gets 0 in place of a
    /// NaN, an infinity or a sample beyond 2^20 in magnitude.
    void ProcessInPlace(unsigned frames, float* const* channels,
                        const kivcore::utility::ChannelFlags& silent);

    /// Forgets all past input.
    void Reset();

private:
    bool IsStereo() const { return layout_.size() == 2; }

    void UpdateSetBoxModelMicType();
    void AdjustTempBuffers();
    void RebuildDelayLines();
    void UpdateSeparation();

    void ProcessPiece(unsigned frames, float* const* channels, const kivcore::utility::ChannelFlags& silent);
    void RunPartitionedConvolution(unsigned frames, const float* const* in,
                                   const kivcore::utility::ChannelFlags& silent);
    void ConvolveAndMix(unsigned frames, std::size_t channel, float* samples);
    void PlaceMicrophones(unsigned frames, float* left, float* right);

    float sampleRate_;
    kivmediatypes::AudioChannelLayout layout_;
    int maxBlockSize_;

    float mixPercent_ = 100;
    float separationMs_ = 0;
    float spread_ = 1;
    unsigned boxModel_ = 0;
    unsigned micType_ = 0;

    std::vector<std::unique_ptr<BlockFIRFilter>> heads_;
    std::unique_ptr<detail::TailConvolver> tail_;  ///< Null when the heads hold the whole response.
    std::vector<std::unique_ptr<utility::DelayLine>> delayLines_;  ///< Empty unless stereo.

    std::vector<kivaccelerate::AlignedVector<float>> tailOutputs_;
    std::vector<float*> tailOutputPointers_;
    std::vector<float*> pieceChannels_;
    kivaccelerate::AlignedVector<float> wet_;
};

}  // namespace dsp::guitarsuite::boxmodeler
