#pragma once

#include <zerizizerid/crossover/internal/convolution_crossover.h>
#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/geometry.h>

#include <cstdint>
#include <span>
#include <vector>

namespace dsp::stretch::dezido {

/// A signal in crossover bands, addressed by input position: the last second of a stream, or all of a whole
/// signal, whose first and last samples then repeat beyond its ends.
///
/// A reader returns `scratch.size()` samples, in place where they are contiguous and in `scratch` otherwise.
class BandSignals {
public:
    enum class Extent { kRing, kWhole };

    BandSignals() = default;
    BandSignals(const FrameGeometry& geometry, Extent extent, int capacity);

    int GetNumBands() const { return static_cast<int>(bands_.size()); }
    const float* ReadBand(int band, int channel, std::int64_t position, std::span<float> scratch) const;

    /// The sum of the bands.
    const float* ReadSum(int channel, std::int64_t position, std::span<float> scratch) const;

    /// The same, but a whole signal too starts again at its end.
    const float* ReadSumWrapped(int channel, std::int64_t position, std::span<float> scratch) const;

private:
    friend class BandInput;

    const DataTail& Sum() const { return bands_.size() > 1 ? sum_ : bands_.front(); }
    const float* Read(std::span<const float> signal, std::int64_t position, std::span<float> scratch) const;

    Extent extent_ = Extent::kRing;
    std::vector<DataTail> bands_;
    DataTail sum_;  ///< Empty with one band.
};

/// Splits the vocoder's input at 150, 800 and 4500 Hz, or in the single-band modes not at all, and keeps the
/// bands in step with the input. Only the two Init calls and Split() allocate.
class BandInput {
public:
    void InitStream(const FrameGeometry& geometry, int maxBlockSize);
    void InitWhole(const FrameGeometry& geometry, int maxBlockSize, const float* const* input, int length);

    /// Takes the next block of a stream. Samples are limited to 240 dB above full scale, since a spectrum
    /// that overflowed would stay in the smoothed states for good.
    void Append(const float* const* input, int frames);

    /// Splits another whole signal with the same filters. Not once a stream has begun.
    BandSignals Split(const float* const* input, int length);

    const BandSignals& GetSignals() const { return signals_; }

    /// The samples by which the bands of a stream trail its input.
    int GetDelay() const { return crossover_.GetSystemDelay(); }

    /// The end of the bands of a stream: negative until the delay has passed.
    std::int64_t GetAvailable() const { return available_; }

    /// The first position, and at least 0, around which a whole frame is still held.
    std::int64_t GetEarliestCentre() const;

private:
    void InitCrossover(const FrameGeometry& geometry, int maxBlockSize, bool partitioned);

    FrameGeometry geometry_;
    crossover::Crossover crossover_;
    DataTail block_;  ///< The bands of one block, one after the other.
    BandSignals signals_;
    std::int64_t available_ = 0;
};

}  // namespace dsp::stretch::dezido
