#pragma once

#include <kivcore/export.h>
#include <zerizizerid/denoise/no_noise_param.h>
#include <zerizizerid/framework/dsp_analyzer.h>

#include <memory>

namespace dsp::denoise {
class CaptureTransform;
}

namespace dsp::nonoise {

/// Measures the noise print of a selection that holds nothing but noise.
///
/// Call SetSelection() and Start(). Then give Analyze() blocks from the start of the selection, advancing by
/// what it returns, until IsCompleted(). After Done(), copy the result out of GetParam(). Only the
/// constructor allocates. One thread at a time.
class ZERIZIZERID_API CaptureNoisePrint : public DSPAnalyzer {
public:
    /// Works on its own copy of `p`, which gives the FFT size N, the channel count and the frame bound.
    explicit CaptureNoisePrint(const NONOISE* p);
    CaptureNoisePrint(const CaptureNoisePrint&) = delete;
    CaptureNoisePrint& operator=(const CaptureNoisePrint&) = delete;
    ~CaptureNoisePrint() override;

    const NONOISE* GetParam() const { return &record_; }

    /// Spreads the frames evenly, at least about N/3 apart. Refuses a selection shorter than N + 3.
    bool SetSelection(long long start, long long length) override;

    /// The larger of N and the distance between frames.
    int GetDesiredBlockSize() const override;
    bool IsCompleted() const override;
    float GetProgress() const override;

    /// Clears the statistics. `result` is not used.
    void Start(float* result) override;

    /// Measures the first N samples of each of the record's channels, padding a shorter block with silence.
    /// `channels` is ignored.
    long long Analyze(float** buffers, int channels, int frames) override;

    /// Call it once. If no frame was analysed, the print is all zeros and removes nothing.
    void Done() override;

private:
    void addtolevels(int channel, const float* samples, int frames);
    void scaleResult(double* values) const;
    void ResetStatistics(double minimum);

    NONOISE record_;
    long long frameIndex_ = 0;
    long long frameTotal_ = 0;
    long long hop_;
    std::unique_ptr<denoise::CaptureTransform> transform_;
};

}  // namespace dsp::nonoise
