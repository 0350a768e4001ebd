#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/export.h>
#include <zerizizerid/dynamics/detail/over_map.h>
#include <zerizizerid/dynamics/detail/reduction_shaper.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <vector>

namespace dsp {

class SimplePDRLimiter;

namespace detail {
/// SimplePDRLimiter::Process() for the library's processors that run the limiter as a stage of their own:
/// their signal, admitted already, is limited as it is.
void ProcessAdmitted(SimplePDRLimiter& limiter, const float* const* in, int numFrames, float* const* out);
}  // namespace detail

/// A peak limiter with a programme-dependent release (PDR) and one gain for all channels. It has no delay of
/// its own: the caller shows it GetLookAhead() frames, about 16 ms, beyond each block.
///
/// Call SetMode(), then Process() for each block; before that the setters only store and Process() does
/// nothing. The setters clear nothing, so for 16 ms after a new threshold or behaviour peaks may pass. They
/// refuse a NaN or an infinity, which changes nothing. Only SetMode() and ChangeBufferSize() allocate. One
/// thread at a time.
class ZERIZIZERID_API SimplePDRLimiter : public AudioProcessor {
public:
    SimplePDRLimiter();
    ~SimplePDRLimiter() override;

    /// It runs 3438 Hz to 768 kHz (3813 Hz up for analog detection), 1 to 1024 channels and maxima up to 2^20
    /// frames (2^26 samples over all channels), and refuses any other format, keeping the one it had. A
    /// maximum block size of 0 counts as one frame. Clears the history.
    void SetMode(int numChannels, int sampleRate, int maxBlockSize) override;

    /// `in` holds GetLookAhead() + `numFrames` frames, and starts where the previous call's output ended. The
    /// first `numFrames` go to `out`, which may be `in`. A stream must open with a look-ahead of silence:
    /// peaks that are already that close when it starts are not fully limited. A block above the maximum,
    /// first or later, is taken in pieces of the maximum, or of 64 frames where that is more, with the output
    /// of the same stream in blocks of that size; it neither allocates nor clears the history.
    void Process(const float* const* in, int numFrames, float* const* out) override;

    void Reset() override;

    /// Clears the history.
    void ChangeBufferSize(int maxBlockSize) override;

    /// In dBFS; -3 at first, and taken within -400 to 400 dB.
    void SetThreshold(float thresholdDb);

    /// From 0 (each frame is scaled by just what it needs) to 1.5 (slow and smooth); 0.5 at first. Below 0 it
    /// acts as 0.
    void SetBehavior(float behavior);

    /// Looks for peaks in a copy oversampled five times; off at first.
    void EnableAnalogDetection(bool enable) { analogDetection_ = enable; }

private:
    friend void detail::ProcessAdmitted(SimplePDRLimiter&, const float* const*, int, float* const*);

    void ProcessPiece(const float* const* in, unsigned first, unsigned frames, float* const* out);
    void ApplyEnv(const float* const* in, std::span<float> curve, float* const* out) const;

    float thresholdDb_ = -3;
    bool analogDetection_ = false;
    detail::OrdinaryInput ordinary_;
    detail::OverMap overMap_;
    detail::ReductionShaper shaper_;
    kivaccelerate::AlignedVector<float> curve_;
    std::vector<const float*> pieceIn_;
    std::vector<float*> pieceOut_;
};

}  // namespace dsp
