#include <zerizizerid/stretch/dezido/detail/time_domain/formant_stage.h>

#include <zerizizerid/stretch/dezido/detail/analysis_helpers.h>
#include <zerizizerid/stretch/dezido/detail/stream/resampling_stage.h>

namespace dsp::stretch::dezido {
namespace {

/// The corrector's output does not depend on how it is fed, so short runs spare it a buffer the size of the
/// ring.
constexpr unsigned kRunFrames = 8192;

}  // namespace

FormantStage::FormantStage(const SegmentGeometry& geometry)
    : formantOut_(geometry.channels, geometry.StretchedRingSize(3)) {
    formant_.Init(static_cast<unsigned>(geometry.channels), geometry.sampleRate, kRunFrames);
    corrected_.SetMode(geometry.channels, 0, static_cast<int>(kRunFrames + formant_.GetHop()));
}

void FormantStage::Restart(std::int64_t position) {
    formant_.Reset();
    formantRead_ = formantWritten_ = position;
    formantOut_.SetTotal(PositiveModulo(position, formantOut_.GetTotalSize()));
    running_ = true;
}

std::int64_t FormantStage::Run(const DataTail& synthesis, std::int64_t end, double nextRead) {
    // While the output does not fit, the stretched signal runs on and the resampler stays behind; a ring
    // later what it would read is overwritten. Correcting that would cost time without bound and give
    // nothing, so the corrector starts at most a ring's length before the end.
    const std::int64_t oldest = end - synthesis.GetTotalSize();
    if (!running_)
        Restart(
            std::max(static_cast<std::int64_t>(std::max(nextRead - ResamplingStage::kMargin, 0.0)), oldest));
    else if (formantRead_ < oldest)
        Restart(oldest);

    const std::int64_t first = formantRead_;
    while (formantRead_ < end) {
        const unsigned start = PositiveModulo(formantRead_, synthesis.GetTotalSize());
        const auto frames = static_cast<unsigned>(
            std::min<std::int64_t>({end - formantRead_, synthesis.GetTotalSize() - start, kRunFrames}));
        unsigned produced = 0;
        formant_.Process(synthesis, frames, start, corrected_, 0, &produced);
        formantOut_.AppendCircular(corrected_, produced, 0);
        formantRead_ += frames;
        formantWritten_ += produced;
    }
    return formantRead_ - first;
}

}  // namespace dsp::stretch::dezido
