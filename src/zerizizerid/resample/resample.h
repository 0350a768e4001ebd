#pragma once

#include <kivcore/export.h>

#include <memory>
#include <optional>

namespace dsp {

namespace detail {
class SincStream;
}

/// Converts a stream of one channel between two sample rates with a polyphase windowed-sinc filter.
///
/// Call SetSampleRates() and any other setters, then Process() for each block. A new object outputs nothing
/// until SetSampleRates() has been called, although it reports 48000 and 44100 Hz. While it is initialized,
/// every setter but SetNoiseFloor() is ignored. Any split into blocks gives the same bits.
///
/// Initialize() allocates and locks, and the first Process() calls it unless the host has. The filter tables
/// are shared through a process-wide cache, which tells rates apart by their whole hertz only.
/// One thread at a time per object.
class ZERIZIZERID_API Resample {
public:
    Resample();
    Resample(const Resample&) = delete;
    Resample& operator=(const Resample&) = delete;
    ~Resample();

    /// Rates are in Hz, finite and at least 1; one that is not positive keeps its stored value.
    void SetSampleRates(int source, int destination);
    void SetSampleRates(float source, float destination, bool roundToWhole);

    /// The filter's length in input samples, 255 by default. An even order is lowered by one; the least is 1.
    void SetFilterOrder(int order);

    /// The stop-band attenuation in dB, 150 by default. From 60 up it shapes a Kaiser window; below that the
    /// window is Blackman's. It takes effect at the next Initialize().
    void SetNoiseFloor(double dB) { settings_.noiseFloorDb = dB; }

    /// Moves the cut-off against the Nyquist frequency of the lower rate: larger is lower. 0.3 by default.
    void SetNyquistShift(double shift);

    float GetSourceSampleRate() const { return settings_.sourceRate; }
    float GetDestSampleRate() const { return settings_.destRate; }

    /// The delay, which is a whole number of output samples.
    int GetLatency() const { return latency_; }

    /// The output capacity that a Process() call of `inputCount` samples needs.
    int GetOutputBufferSize(int inputCount) const;

    int IsInitialized() const { return initialized_; }

    /// Finds or designs the table and silences the history. Without a conversion to make (equal rates, or
    /// none set) the object stays uninitialized.
    void Initialize();

    /// Makes the setters work again. The next Process() starts from silence, but at the phase reached unless
    /// the rates or the order are set. `release` also frees the history and lets go of the table.
    void Deinitialize(bool release);

    /// Consumes `count` samples and returns the number of outputs written; 0 if a pointer is null. Equal
    /// rates copy. `output` may be `input` unless the rate goes up. A NaN, an infinity or a sample beyond
    /// 2^20 in magnitude counts as silence.
    int Process(const float* input, float* output, int count);

private:
    struct Settings {
        int order = 255;
        float sourceRate = 48000;
        float destRate = 44100;
        int phases = 0;     ///< Per input sample; 0 while no conversion is set up.
        double step = 160;  ///< Phases per output sample.
        double nyquistShift = 0.3;
        double noiseFloorDb = 150;

        bool operator==(const Settings&) const = default;
    };

    /// Writes exactly `count` outputs and returns the number of inputs read, of which there must be enough.
    int Process2(const float* input, float* output, int count);
    int ProcessInternal(const float* input, float* output, int count, bool outputDriven);
    void ChoosePhases();
    void PreComputeStuff();
    double CutoffScale() const;
    bool RatesAreEqual() const { return settings_.sourceRate == settings_.destRate; }

    Settings settings_;
    std::optional<Settings> prepared_;  ///< What the stream's table and history were set up for.
    std::unique_ptr<detail::SincStream> stream_;
    int latency_ = 0;
    bool initialized_ = false;
};

}  // namespace dsp
