#pragma once

#include <kivcore/export.h>
#include <zerizizerid/denoise/detail/capture_transform.h>
#include <zerizizerid/denoise/detail/hiss_smoother.h>
#include <zerizizerid/denoise/no_hiss_param.h>
#include <zerizizerid/framework/dsp_analyzer.h>

#include <vector>

namespace dsp::nohiss {

/// Measures the floor of a selection of hiss: the highest level that each bin's smoothed magnitude reaches.
///
/// Call SetSelection() and Start(), then Analyze() until IsCompleted(), advancing by what it returns, then
/// Done(). Each call of Analyze() measures one frame, so the result depends on the blocks given; the last
/// frame may reach past the selection. Only construction allocates. One thread at a time.
class ZERIZIZERID_API CaptureNoiseFloor : public DSPAnalyzer {
public:
    /// Works on its own copy of `p`.
    explicit CaptureNoiseFloor(const NOHISS* p);
    CaptureNoiseFloor(const CaptureNoiseFloor&) = delete;
    CaptureNoiseFloor& operator=(const CaptureNoiseFloor&) = delete;
    ~CaptureNoiseFloor() override;

    /// Receives `capturedFloor`, `frameCount` and, at Done(), `bandLevelDb`. Its `floor` stays as it was
    /// given.
    const NOHISS* GetParam() const { return &record_; }

    /// Accepts any selection, and goes to its start.
    bool SetSelection(long long start, long long length) override;
    int GetDesiredBlockSize() const override { return record_.fftSize; }
    bool IsCompleted() const override { return position_ >= selectionLength_; }
    float GetProgress() const override;
    void Start(float* result) override;

    /// Reads one FFT size of every channel of the record, padding a shorter block with zeros. Returns the
    /// step to the next frame or, where that passes the end of the selection, by how much it does.
    long long Analyze(float** buffers, int channels, int frames) override;

    void Done() override;

private:
    struct Channel {
        HissSmoother<double> smoother;
        float bandLevelSumDb = 0;
    };

    void IdentifySystem(int channel, const float* samples, int frames);
    double BandLevelDb() const;

    NOHISS record_;
    denoise::CaptureTransform transform_;
    std::vector<double> magnitudes_;
    std::vector<Channel> channels_;
    int step_;
    long long selectionLength_ = 0;
    long long position_ = 0;  ///< From the start of the selection.
    long long framesAnalyzed_ = 0;
};

}  // namespace dsp::nohiss
