#pragma once

#include <kivcore/export.h>
#include <zerizizerid/utils/indexed_parameters.h>

#include <cstddef>

namespace dsp {

/// Sets the width of a stereo image and pans its centre at constant power, with a 2 x 2 matrix.
///
/// Ready once constructed. It has neither memory nor latency and never allocates. One thread at a time.
class ZERIZIZERID_API StereoExpanderDSP {
public:
    enum ParameterIndex {
        kPanPercent,    ///< -100 (left) to 100 (right), 0 by default.
        kWidthPercent,  ///< 0 (mono) to 300; 100, the default, changes nothing.
        kParameterCount,
    };

    StereoExpanderDSP();

    /// 2 by default. A single channel, and every channel after the second, passes unchanged. Each refuses
    /// more than 1024 channels or a rate beyond 1 Hz to 768 kHz, and keeps its own; a channel count of 0 or
    /// less leaves it without channels.
    void SetChannels(int channels);

    /// The rate in Hz and the duration are kept for the host, and do not affect the sound.
    void SetSampleRate(int sampleRate);
    void SetDuration(long long duration);
    double GetDuration() const;

    /// A value is not clamped, and acts from the next block. An unknown index, a NaN and an infinity are
    /// ignored; an unknown index reads as 0.
    void SetParameter(int index, float value);
    float GetParameter(int index) const;
    void GetBounds(int index, float& minimum, float& maximum) const;

    /// Optional: Process() works with or without them.
    void Resume();
    void Suspend();

    /// There is never a tail to wait for.
    bool ProcessFinished() const { return true; }

    /// `out` may be `in`. Every channel takes a NaN, an infinity or a sample beyond 2^20 in magnitude as
    /// silence.
    void Process(float** in, float** out, int frames);

private:
    struct Matrix {
        float leftToLeft = 1;
        float leftToRight = 0;
        float rightToLeft = 0;
        float rightToRight = 1;
    };

    void SetRuntimeParams();
    /// Both samples of a frame are read before either is written, so `left` and `right` may be the inputs.
    void MixPair(std::size_t frames, const float* inLeft, const float* inRight, float* left,
                 float* right) const;

    bool parametersDirty_ = true;
    bool running_ = false;
    int channels_ = 2;
    int sampleRate_ = 44100;
    long long duration_ = 0;
    IndexedParameters<kParameterCount> parameters_;
    Matrix matrix_;
};

}  // namespace dsp
