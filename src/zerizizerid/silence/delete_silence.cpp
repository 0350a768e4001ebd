#include <zerizizerid/silence/delete_silence.h>

#include <kivaccelerate/ordinary_samples.h>

namespace dsp::nosilence {

DeleteSilence::DeleteSilence(const SilenceParam* p) {
    CopyParameter(p, &record_, false);
}

void DeleteSilence::Process(float** in, float** out, int channels, int frames) {
    if (frames <= 0) return;
    // The copy tests each sample as it goes, where a copy and then a test would read the block twice.
    for (int c = 0; c < channels; ++c)
        kivaccelerate::utility::CopyOrdinary(static_cast<std::size_t>(frames), in[c], out[c]);
}

}  // namespace dsp::nosilence
