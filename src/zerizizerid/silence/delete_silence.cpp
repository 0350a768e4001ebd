#include <zerizizerid/silence/delete_silence.h>

#include <kivaccelerate/copy.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

namespace dsp::nosilence {

DeleteSilence::DeleteSilence(const SilenceParam* p) {
    CopyParameter(p, &record_, false);
}

void DeleteSilence::Process(float** in, float** out, int channels, int frames) {
    if (frames <= 0) return;
    for (int c = 0; c < channels; ++c) {
        kivaccelerate::utility::Copy(frames, in[c], out[c]);
        dsp::detail::SilenceBadSamples({out[c], static_cast<std::size_t>(frames)});
    }
}

}  // namespace dsp::nosilence
