#pragma once

#include <kivcore/export.h>
#include <zerizizerid/framework/dsp_process.h>

#include <memory>

namespace dsp {

namespace denoise {
class AdaptiveReducer;
}

/// Removes broadband noise that it learns as it runs. In time it takes a steady tone for noise too.
///
/// Call SetIOConfig() and Start(), then Process() for each block; a new object is ready for stereo at 44.1
/// kHz. A rebuild forgets the audio and the noise, and allocates. It happens in Start(), and in the first
/// Process() after a new format, a new FFT size or any setting of the mode. One thread at a time.
///
/// In linear-phase mode the first frame filters from about half a hop into the stream (64 samples at the
/// default size), so after a rebuild the samples before that are never heard.
///
/// Noise of at most 1e-9 is added to the input, so silence does not stay exactly zero. Each rebuild draws it
/// afresh from a sequence that the object owns, which starts alike in every new object, a copy included, and
/// goes on through every rebuild and assignment. So new objects give the same bits on any thread, and a
/// rebuilt one is as new but for that noise.
///
/// | Index | Meaning                                        | Bounds       | Default | Takes effect |
/// |-------|------------------------------------------------|--------------|---------|--------------|
/// | 0     | Reduction, dB                                  | 0 to 40      | 20      | at once      |
/// | 1     | Offset of the noise threshold, dB              | -10 to 10    | 2       | at once      |
/// | 2     | Readiness to take a bin for noise              | -20 to 20    | 2.5     | at once      |
/// | 4     | Strength of the adaptation, percent            | 0 to 100     | 30      | at once      |
/// | 6     | Width protected around a signal, Hz; 0 is off  | 0 to 500     | 100     | at once      |
/// | 7     | FFT size, snapped to a power of two from 64 up | 128 to 16384 | 512     | rebuilds     |
/// | 8     | The overlap in use; each rebuild writes it     |              |         |              |
/// | 9     | Range from full reduction to none, dB          | 1 to 20      | 14      | at a rebuild |
/// | 10    | Release, ms                                    | 20 to 750    | 140     | at once      |
/// | 11    | Mode: 0 spectral, 1 linear-phase filter        | 0 or 1       | 0       | rebuilds     |
/// | 13    | 1 from Start() to Done()                       |              |         |              |
///
/// Parameters 3, 5 and 12 are only stored.
class ZERIZIZERID_API AdaptiveNoise : public DSPProcess {
public:
    AdaptiveNoise();

    /// A copy takes the format and the parameters, and starts from silence.
    AdaptiveNoise(const AdaptiveNoise& other);
    AdaptiveNoise& operator=(const AdaptiveNoise& other);
    ~AdaptiveNoise() override;

    /// These refuse more than 1024 channels or a rate above 768 kHz, and keep their own. A count of 0 or less
    /// leaves it without channels, and then nothing is processed.
    void SetIOConfig(int channels, float sampleRate) override;
    void SetChannels(int channels);
    void SetSampleRate(int sampleRate);

    void Start() override;
    void Resume();

    /// Processes every configured channel; `channels` is ignored. `out` may be `in`.
    void Process(float** in, float** out, int channels, int frames) override;
    void ProcessReplacing(float** in, float** out, int frames);

    /// Only clear parameter 13: the stream may go on.
    void Done() override;
    void Suspend();

    /// In samples, for the size and mode last set: 512 by default. 0 between a new format and its rebuild.
    int GetLatency() const override;

    /// Ignores an unknown index, a NaN and an infinity. Does not apply the bounds, except that a negative
    /// reduction or release, which the engine cannot run, is taken as 0. A threshold below its bounds, or a
    /// readiness or strength beyond them, teaches the reducer a profile that no value within them would, of
    /// tones too; once all three are back within them, what was learnt in the meantime is forgotten, and
    /// learnt afresh, which takes some seconds: for that long the output differs from that of a reducer that
    /// never had the value. A threshold above its bounds leaves nothing once it is back that the highest
    /// would not.
    void SetParameter(int index, float value);

    /// 0 for an unknown index.
    float GetParameter(int index) const;

    /// Writes nothing for an unknown index.
    void GetBounds(int index, float& minimum, float& maximum);

private:
    std::unique_ptr<denoise::AdaptiveReducer> reducer_;
};

}  // namespace dsp
