#pragma once

#include <kivcore/export.h>
#include <zerizizerid/dynamics/intra_clip_param.h>
#include <zerizizerid/framework/dsp_process.h>
#include <zerizizerid/utils/indexed_parameters.h>

#include <cstdint>
#include <memory>

namespace dsp::intraclip {

class Pipeline;

/// Evens out the level within a clip: it raises quiet passages toward a target, lowers loud ones gently,
/// pushes down the noise between phrases and tames the peaks.
///
/// It is driven as a DSPProcess, and lags by about half a second. Its decisions are made once for each slice
/// of a block, so the output depends a little on the block sizes. The slices are counted from the start of
/// each block and last 2048 frames at 44.1 kHz (at other rates the power of two of at least 256 that lasts no
/// longer, and never more than the set-up's block size); the slice in which the half second held back for
/// the analysis first fills is split there. Feeding those slices as blocks of their own gives the same
/// output. The limiter is soft and promises no ceiling. Without a successful set-up it passes its input
/// through, with 0 in place of each bad sample. Only the set-up allocates. One thread at a time.
class ZERIZIZERID_API IntraClip : public DSPProcess {
public:
    /// The defaults come from GetGlobalParam(); those named here are its own.
    enum Parameter : std::int32_t {
        kTargetLevelDb,          ///< -20 to -10; -12 by default.
        kBoostRange,             ///< 0 to 1, the default: how far quiet material over a low floor is raised.
        kCompressorOn,           ///< On by default.
        kCompressorThresholdDb,  ///< -9 to -1; -6 by default.
        kGateOn,                 ///< On by default.
        kGateMarginDb,           ///< 0 to 25 above the noise floor; 15 by default.
        kSlowPeakEnvelope,       ///< On above 0.5; off by default.
        kGainMeter,              ///< 0 to 100: the largest gain since it was last read. Read only.
        kBoostLimit,             ///< 30 to 80; 45 by default. Higher allows less boost.
        kNumParameters
    };

    IntraClip();

    /// Copying takes over the running stages: `other` passes audio through until it is set up again.
    IntraClip(IntraClip& other);
    IntraClip& operator=(IntraClip& other);
    ~IntraClip() override;

    /// Initialize() with a block size of 8192.
    void SetIOConfig(int numChannels, float sampleRate) override;

    /// `blockSize` limits the slices; Process() takes blocks of any length. A block size of 0 or less counts
    /// as 64, not 1, since slices of single frames would cost many times the work: the output is that of a
    /// block size of 64. It runs 1 Hz to 768 kHz, 1 to 1024 channels and block sizes up to 2^20 frames (2^26
    /// samples over all channels): any other format is refused with false, and the set-up in force kept. So
    /// is a format that leaves no analysis frame, and a record that a set-up cannot hold with this format
    /// (see SetGlobalParam()). When memory runs out it returns false, and then passes audio through.
    bool Initialize(int numChannels, float sampleRate, int blockSize);

    void Start() override;

    /// `numChannels` is that of the set-up: a block of fewer channels, as after a refused format, is ignored.
    /// `out` may be `in`.
    void Process(float** in, float** out, int numChannels, int numFrames) override;

    int GetLatency() const override;

    /// Values are stored as given, whatever the bounds, but a NaN or an infinity is refused and the parameter
    /// keeps its value. An unknown index is ignored and reads as 0. The boost range starts at the range that
    /// the record's offset implies, or at 1 where none does, as with a `boostOffsetScale` of 0.
    void SetParameter(std::int32_t index, float value);
    float GetParameter(std::int32_t index) const;
    void GetBounds(std::int32_t index, float& min, float& max) const { values_.GetBounds(index, min, max); }

private:
    void Apply(std::int32_t index, float value);

    IntraClipParam params_;
    IndexedParameters<kNumParameters> values_;
    std::unique_ptr<Pipeline> pipeline_;
};

}  // namespace dsp::intraclip
