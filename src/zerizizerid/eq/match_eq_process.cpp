/*
 * Configures an overlap-save process with frames of 2048 samples, a prefill and hop of 512 and a
 * Hamming window, and passes audio on with subtraction forced off.
 */
#include <zerizizerid/eq/match_eq_process.h>

namespace dsp::matcheq {
namespace {

constexpr int kFftSize = 2048;
constexpr int kPrefill = 512;
constexpr int kHop = 512;

}  // namespace

MatchEQProcess::MatchEQProcess(const MatchEQParam*) : OverlapSave(kFftSize, 2, kPrefill, kHop, kHamming) {}

void MatchEQProcess::InitAsSingleChannel(const MatchEQParam*, int) {
    Init(kFftSize, 1, kPrefill, kHop, kHamming);
}

void MatchEQProcess::OnAudio(float** frames, int channels, int length, bool) {
    OverlapSave::OnAudio(frames, channels, length, false);
}

}  // namespace dsp::matcheq
