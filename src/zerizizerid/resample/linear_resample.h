#pragma once

#include <kivcore/export.h>

#include <cstdint>

namespace dsp {

/// Converts one channel between two sample rates by linear interpolation, without any filter.
///
/// Construct it with the rates (or set them and call Reset()), then call Process() for each block. The
/// output at stream position p lies between inputs floor(p) - 1 and floor(p), so it is one input sample late.
/// Equal rates copy without that delay, although GetLatency() is still 1.
///
/// Nothing allocates. A copy continues the stream independently. One thread at a time.
class ZERIZIZERID_API LinearResample {
public:
    /// Both rates are 0, which counts as equal.
    LinearResample() = default;

    /// Rates are in Hz.
    LinearResample(float inputRate, float outputRate);

    /// These two store a rate only: a running stream keeps its speed until the next Reset().
    void SetInputSampleRate(float rate) { inputRate_ = rate; }
    void SetOutputSampleRate(float rate) { outputRate_ = rate; }

    /// Changes the speed between two blocks without losing the stream position.
    void UpdateSampleRatesWhileProcessing(float inputRate, float outputRate);

    /// When on (the default), the first output of a stream is dropped, which shortens the delay by one output
    /// period.
    void SetEatLatency(bool eat) { eatLatency_ = eat; }

    float GetInputSampleRate() const { return inputRate_; }
    float GetOutputSampleRate() const { return outputRate_; }
    bool GetEatLatency() const { return eatLatency_; }

    /// Input rate over output rate.
    double GetRatio() const { return static_cast<double>(inputRate_) / outputRate_; }

    /// In input samples.
    int GetLatency() const { return 1; }

    /// The output capacity that a Process() call of `inputCount` samples needs.
    int GetOutputBufferSize(int inputCount) const;

    /// A number of input samples that yields at least `outputCount` outputs at the stored rates.
    int GetInputBufferSizeForOutput(int outputCount) const;

    /// Starts a new stream at the stored rates, preceded by silence.
    void Reset();

    /// Sets the sample that precedes the next block.
    void SetState(double lastSample) { lastSample_ = lastSample; }

    /// Consumes `count` samples and returns the number of outputs written: 0 when the rates give no positive,
    /// finite speed. `output` may be `input` unless the rate goes up. A NaN, an infinity or a sample beyond
    /// 2^20 in magnitude counts as silence.
    int Process(const float* input, float* output, int count);

private:
    int Process(const float* input, float* output, int count, double& last, double& position,
                std::int64_t& index);
    bool RatesAreEqual() const;
    double SizingRatio() const;

    bool eatLatency_ = true;
    float inputRate_ = 0;
    float outputRate_ = 0;
    double position_ = 0;     ///< Of the next output, in input samples since the last reset.
    double step_ = 0;         ///< Input samples per output.
    std::int64_t index_ = 0;  ///< Input samples consumed since the last reset.
    double lastSample_ = 0;
};

}  // namespace dsp
