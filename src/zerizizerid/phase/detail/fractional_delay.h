#pragma once

#include <zerizizerid/phase/detail/geometry.h>

#include <array>
#include <vector>

namespace dsp::phase {

/// The history of a stereo pair, read at the latency or at a fractional distance from it.
class FractionalDelay {
public:
    /// Starts from silence. The kernels are kept while the frame length stays the same.
    void Init(const Geometry& geometry);

    void Push(float first, float second);

    /// False for the first few samples, until there is a guard's worth of history behind the read point.
    bool IsReadable() const { return writePosition_ >= geometry_.guard + geometry_.latency; }

    /// The sample `shift` later than the delayed one. The shift is limited to what the history holds.
    float Read(int channel, float shift) const;

private:
    void BuildInterpArray(int frameLength);
    float GetInterp_Mono(float fraction, const float* sample) const;

    Geometry geometry_;
    std::array<std::vector<float>, 2> history_;
    int writePosition_ = 0;
    std::vector<float> kernels_;  ///< Windowed sincs, one after the other, for rising fractions of a sample.
};

}  // namespace dsp::phase
