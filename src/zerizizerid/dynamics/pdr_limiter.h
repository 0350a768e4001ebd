#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/export.h>
#include <zerizizerid/dynamics/detail/level_map.h>
#include <zerizizerid/dynamics/detail/transient_blend.h>
#include <zerizizerid/dynamics/lim_envelope.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/utils/detail/pieces.h>

#include <vector>

namespace dsp {

class PDRLimiter;

namespace detail {
/// PDRLimiter::Process() for the library's processors that run the limiter as a stage of their own: their
/// signal, admitted already, is limited as it is.
void ProcessAdmitted(PDRLimiter& limiter, const float* const* in, int numFrames, float* const* out);
}  // namespace detail

/// A look-ahead peak limiter with a programme-dependent release (PDR). No output sample exceeds the
/// threshold.
///
/// Call SetMode(), then SetBehavior(), then Process() for each block. Without SetBehavior() there is neither
/// attack nor release, and each frame is scaled by just what it needs. Before SetMode() the setters only
/// store and Process() does nothing. The delay is GetLatency(); GetSystemDelay() stays 0. A setter refuses a
/// NaN or an infinity, which changes nothing. Only SetMode() allocates. One thread at a time.
class ZERIZIZERID_API PDRLimiter : public AudioProcessor {
public:
    PDRLimiter();
    ~PDRLimiter() override;

    /// Clears the history. Channels that it already has keep their behaviour, but added ones start without. A
    /// maximum block size of 0 counts as one frame. It runs 1 Hz to 768 kHz, 1 to 1024 channels and maxima up
    /// to 2^20 frames (2^26 samples over all channels), and refuses any other format, keeping the one it had.
    void SetMode(int numChannels, int sampleRate, int maxBlockSize) override;

    /// Unlike other block processors it does not grow: a block longer than the maximum is taken in pieces of
    /// the maximum, or of 64 frames where that is more, with the output of the same stream in short blocks.
    /// `out` may be `in`.
    void Process(const float* const* in, int numFrames, float* const* out) override;

    void Reset() override;

    /// In dBFS; -3 at first, and taken within -400 to 400 dB. The clamp obeys it at once, the gain only for
    /// frames that it has yet to look at.
    void SetThreshold(float thresholdDb);

    /// From 0 (fast and loud) to 1.5 (slow and smooth); below 0 it is taken as 0. Restarts the envelopes, and
    /// leaves the latency alone.
    void SetBehavior(float behavior);

    /// Looks for peaks in a copy oversampled nine times; off at first. Resets, and changes the latency.
    void EnableAnalogDetection(bool enable);
    bool IsAnalogDetectionEnabled() const { return detection_.analogDetection; }

    /// Limits transients with a shorter curve of their own; on at first. Resets, and changes the latency.
    void EnableDoubleEnvelope(bool enable);
    bool IsDoubleEnvelopeEnabled() const { return doubleEnvelope_; }

    /// How much a channel heeds the peaks of the others, from 0 to 100, which is the default. Resets.
    void SetStereoLinking(float percent);

    /// In frames: about 16 ms, another 52 ms with the double envelope, and 8 frames with analog detection.
    unsigned GetLatency() const { return delayLine_.GetTailSize(); }

    /// The largest gain reduction of the last block, in dB, over all its pieces.
    float GetBlockGainReduction(int channel) const;

    /// Does nothing: Process() builds its own level map.
    void BuildLevelMap(float* const*, float*, int, int, bool);

private:
    friend class MaximizerDSP;
    friend void detail::ProcessAdmitted(PDRLimiter&, const float* const*, int, float* const*);

    bool IsConfigured() const { return !envelopes_.empty(); }
    int PieceFrames() const { return detail::PieceRoom(GetMaxBlockSize()); }
    void initInputDly();
    /// Process(), with `takeIn(first, frames)` bringing each piece of the input into the delay line.
    template <class TakeIn>
    void ProcessPieces(int numFrames, float* const* out, TakeIn takeIn);
    /// Limits the piece that the delay line has just taken in.
    void ProcessPiece(float* const* out, std::size_t first, std::size_t frames);
    float ShapeGain(std::size_t row, std::span<float> gain);
    void ApplyGain(std::size_t channel, std::span<const float> gain, float* out) const;

    detail::LevelMap::Settings detection_;
    bool doubleEnvelope_ = true;

    // Without a behaviour the two curves are one, so an owner that never sets any can spare the detector.
    bool blendMatters_ = true;

    DataTail delayLine_;
    detail::TransientBlend transients_;
    detail::LevelMap levelMap_;
    std::vector<LimEnvelope> envelopes_;
    kivaccelerate::AlignedVector<float> blend_;
    kivaccelerate::AlignedVector<float> gain_;
    std::vector<float> blockReductionsDb_;
};

}  // namespace dsp
