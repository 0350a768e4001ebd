#pragma once

#include <zerizizerid/stretch/dezido/detail/formant/formant.h>
#include <zerizizerid/stretch/dezido/detail/time_domain/segment_geometry.h>

#include <cstdint>

namespace dsp::stretch::dezido {

/// Copies the stretched signal through the formant corrector into a ring of its own, position for position.
/// Only the constructor allocates.
class FormantStage {
public:
    explicit FormantStage(const SegmentGeometry& geometry);

    FormantSettings& Settings() { return formant_.Settings(); }

    /// Corrects `synthesis` up to `end`, and returns the frames it read. The first call after a pause starts
    /// just before `nextRead`, the position at which its result will be taken up. No call starts more than
    /// a ring's length before `end`, so none reads more than that.
    std::int64_t Run(const DataTail& synthesis, std::int64_t end, double nextRead);
    void Pause() { running_ = false; }

    /// The corrected signal, whose end trails the one given to Run().
    const DataTail& GetOutput() const { return formantOut_; }
    std::int64_t GetEnd() const { return formantWritten_; }

private:
    void Restart(std::int64_t position);

    Formant formant_;
    DataTail corrected_;
    DataTail formantOut_;
    bool running_ = false;
    std::int64_t formantRead_ = 0;
    std::int64_t formantWritten_ = 0;
};

}  // namespace dsp::stretch::dezido
