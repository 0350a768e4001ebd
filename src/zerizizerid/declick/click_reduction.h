#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/export.h>
#include <kivcore/ref_counted.h>
#include <kivmediatypes/channel_layout.h>

#include <memory>

namespace dsp::clickreduction {

struct Engine;

/// Suppresses clicks and crackle in a live stream. It has no parameters.
///
/// When the power of most bins jumps at once, each is pulled down to what it was just before, and released
/// over some tens of milliseconds. The start of a stream counts as such a jump. At 8, 16, 32 and 64 kHz
/// nothing is detected, and the effect only delays.
///
/// An empty layout, a rate of 0 or a lack of memory leaves it without an engine: audio then passes undelayed,
/// with 0 in place of each bad sample. It takes 1 to 1024 channels and maxima up to 2^20 frames, 2^26 samples
/// over all channels: the setters refuse a layout or maximum beyond those and keep their own, and the
/// constructor takes none or 0 in its place. A maximum below 0 counts as 0. A change of rate or layout
/// allocates and starts afresh. One thread at a time.
class ZERIZIZERID_API ClickReduction : public kivcore::utility::RefCountedObject {
public:
    /// `sampleRate` is in Hz. All channels are treated alike and separately.
    ClickReduction(int maxProcessingBlockSize, float sampleRate,
                   const kivmediatypes::AudioChannelLayout& layout);

    /// A copy has the same settings, and starts from silence.
    ClickReduction(const ClickReduction& other);
    ClickReduction& operator=(const ClickReduction&) = delete;
    ~ClickReduction() override;

    /// Starts a new stream at the given rate.
    virtual void TransformBegin(float sampleRate);

    /// Setting the rate or the layout that it already has changes nothing.
    void SetSampleRate(float sampleRate);
    void SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout);

    /// Sets memory aside; the stream goes on undisturbed.
    void SetMaxProcessingBlockSize(int frames);

    /// Takes any number of frames, but allocates for more than the maximum block size.
    void ProcessInPlace(unsigned frames, float* const* channels);

    /// In frames: 320 at 44.1 and 48 kHz.
    unsigned GetSystemDelay() const;

    /// Clears the history without freeing memory.
    void Reset();

    /// Replaces the engine by a new one, or by none.
    void InitEngine();
    void FreeEngine();

private:
    void MakeRoomFor(std::size_t frames);

    float sampleRate_;
    int maxBlockSize_;
    kivmediatypes::AudioChannelLayout layout_;
    std::unique_ptr<Engine, void (*)(Engine*)> engine_;
    kivaccelerate::AlignedVector<float> interleaved_;
};

}  // namespace dsp::clickreduction
