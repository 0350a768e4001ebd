#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/resample/detail/coeff_table_store.h>

#include <cstdint>
#include <memory>

namespace dsp::detail {

/// A ratio that needs more phases than this gets this many, and its outputs blend two neighbouring rows.
inline constexpr int kMaxPhases = 1000;

/// Tells when the outputs of a Resample fall due, and between which input samples.
struct PhaseClock {
    int phases = 0;            ///< Per input sample; 0 while no conversion is set up.
    double step = 0;           ///< Phases per output sample.
    double phase = 0;          ///< Of the next output, in [0, phases).
    std::int64_t pending = 0;  ///< Input samples to take before the next output.

    /// Moves on by `distance` phases.
    void Advance(double distance);
};

/// The running part of a Resample: a window over the newest input, and the table whose rows weigh it.
class SincStream {
public:
    PhaseClock clock;

    /// Starts from silence with another table.
    void Open(std::shared_ptr<const CoeffTableStore> table);

    /// Releases the table and the history.
    void Close();

    /// Silences the history. The clock runs on.
    void Clear();

    /// Puts the window at the start of the history, as a new order requires.
    void Rewind();

    /// Consumes `inputCount` samples and returns the number of outputs that fell due.
    int Push(const float* input, float* output, int inputCount);

    /// Writes `outputCount` samples and returns the number of inputs read. The last of those stays loaded,
    /// and a following Push() takes it in place of its own first sample.
    int Pull(const float* input, float* output, int outputCount);

private:
    void Load(float sample);
    void Slide();
    float NextOutput();

    std::shared_ptr<const CoeffTableStore> table_;
    kivaccelerate::AlignedVector<double>
        history_;  ///< Two windows long, so the window is always in one piece.
    std::size_t order_ = 0;
    std::size_t windowStart_ = 0;
    bool preloaded_ = false;
};

}  // namespace dsp::detail
