#pragma once

#include <zerizizerid/resample/internal/polyphase_table.h>

#include <array>

namespace dsp::stretch::dezido {

/// Reads multichannel rings at any speed through a Kaiser-windowed sinc, without delay.
///
/// Six banks hold the kernel stretched by 1, 4/3, 5/3, 2, 7/3 and 8/3, which lowers its cut-off from the
/// Nyquist frequency by as much. Speeds beyond 8/3 (17 semitones) therefore alias.
///
/// Call SetKernel(), which allocates, before Process(), which does not. The read position belongs to the
/// caller, so any number of streams and threads may read through one object.
class Resampler {
public:
    /// The two kernels of the engine: 1024 phases of width 12, and 8192 phases of width 16. Each is built by
    /// the first call and lives as long as the process, so fetch it before real-time work begins.
    static const Resampler& ForTimeDomain();
    static const Resampler& ForVocoder();

    /// `phases` (at least 2) positions are told apart between two samples in the narrowest bank.
    explicit Resampler(unsigned phases);

    /// Builds all banks from a sinc with `width` (at least 1) zero crossings on each side. A read reaches
    /// that many samples, times the stretch of its bank, and up to two more, to each side of its position.
    void SetKernel(float width);

    /// output[c][outputOffset + i] = the value of input[c] at position + i * increment, for i below `count`.
    ///
    /// Each input is a ring of `ringLength` (at least 1) samples. Positions are finite and not negative, and
    /// are taken modulo that length, however far a run goes. `bandwidthFactor` picks the bank with the
    /// nearest stretch; the increment is its usual value. The output must not overlap the input.
    void Process(const float* const* input, unsigned numChannels, unsigned ringLength, double position,
                 float* const* output, unsigned outputOffset, unsigned count, double increment,
                 float bandwidthFactor) const;

private:
    static constexpr int kBanks = 6;

    int phases_;
    std::array<dsp::detail::PolyphaseTable, kBanks> banks_;
};

}  // namespace dsp::stretch::dezido
