/*
 * Keeps cutoffs a minimum distance apart, measured in octaves as a difference of base-2
 * logarithms. One function moves a single cutoff away from its neighbours, the other finds which
 * cutoffs have to fall back to defaults; both work on the caller's vectors alone and change no
 * crossover.
 */
#include <zerizizerid/crossover/cross_over.h>

#include <zerizizerid/utils/clamp.h>

#include <cmath>

namespace dsp::crossover {
namespace {

constexpr kivcore::value_range<float> kCutoffRangeHz{20, 20000};
constexpr std::array<float, detail::kMaxCutoffs> kDefaultCutoffsHz{120, 2000, 10000};

float WithinRange(float hz) {
    return utility::Clamped(hz, kCutoffRangeHz.min, kCutoffRangeHz.max);
}

float OctavesBetween(float lowerHz, float upperHz) {
    return std::log2(upperHz) - std::log2(lowerHz);
}

float Transposed(float hz, float octaves) {
    return std::exp2(std::log2(hz) + octaves);
}

}  // namespace

float CrossOver::TrimCutoffFreq(const Vector<float>& cutoffs, unsigned index, float hz, float minOctaves) {
    hz = WithinRange(hz);
    if (index >= cutoffs.size()) return hz;
    if (index > 0 && OctavesBetween(cutoffs[index - 1], hz) < minOctaves)
        hz = Transposed(cutoffs[index - 1], minOctaves);
    // Between neighbours at 1000 and 1500 Hz, one octave apart at least, 1200 Hz first goes up to
    // 2000 and then down to 750.
    if (index + 1 < cutoffs.size() && OctavesBetween(hz, cutoffs[index + 1]) < minOctaves)
        hz = Transposed(cutoffs[index + 1], -minOctaves);
    return WithinRange(hz);
}

void CrossOver::GetResetCutoffs(const Vector<float>& cutoffs, unsigned index, Vector<unsigned>& resetIndices,
                                float minOctaves) {
    // On such input resetIndices keeps what it held.
    if (cutoffs.size() > detail::kMaxCutoffs || index >= cutoffs.size()) return;
    std::array<bool, detail::kMaxCutoffs> isReset{};
    const auto valueOf = [&](std::size_t i) { return isReset[i] ? kDefaultCutoffsHz[i] : cutoffs[i]; };

    // A cutoff that returns to its default may in turn crowd the one that was checked before it.
    isReset[index] = true;
    // A pass that changes anything marks at least one more cutoff, so this many passes settle it.
    // For 1500, 1800 and 10000 Hz, index 1 and one octave, cutoff 1 returns to 2000, crowds 1500,
    // and the result is 0 and 1.
    for (std::size_t pass = 0; pass < cutoffs.size(); ++pass)
        for (std::size_t i = 0; i + 1 < cutoffs.size(); ++i)
            if (OctavesBetween(valueOf(i), valueOf(i + 1)) < minOctaves) isReset[i] = isReset[i + 1] = true;

    resetIndices.clear();
    for (unsigned i = 0; i < cutoffs.size(); ++i)
        if (isReset[i]) resetIndices.push_back(i);
}

}  // namespace dsp::crossover
