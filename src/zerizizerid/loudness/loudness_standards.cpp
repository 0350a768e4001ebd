/*
 * Answers questions about loudness standards from one small table, and defines the limits declared
 * in the header. The public functions look a standard up through Find(), directly or by way of
 * Read(), so they agree on which numbers are known. Unit labels take a separate path, from a unit
 * number through LabelKey() to the localiser.
 */
#include <zerizizerid/loudness/loudness_standards.h>

#include <kivcore/localizer.h>

#include <iterator>

namespace dsp::loudness {

// A const at namespace scope is local to its source file by default; the extern declarations in
// the included header are what make these visible elsewhere.
const double kTargetLoudnessMin = -36;
const double kTargetLoudnessMax = -6;
const double kLoudnessToleranceMin = 0;
const double kLoudnessToleranceMax = 6;
const double kTruePeakLevelMin = -12;
const double kTruePeakLevelMax = -0.1;
const double kLookAheadTimeMin = 5;
const double kLookAheadTimeMax = 20;
const double kLookAheadTimeDefault = 12;
const double kReleaseTimeMin = 40;
const double kReleaseTimeMax = 200;
const double kReleaseTimeDefault = 200;

namespace {

constexpr int kUnitLufs = 0;
constexpr int kUnitLkfs = 1;

struct Standard {
    double target;
    double tolerance;
    double maxTruePeak;
    int unit;
};

// The position in this table is the public number of the standard, so a new entry belongs at the
// end.
constexpr Standard kStandards[] = {
    {-24, 2, -2, kUnitLkfs},    // ATSC A/85
    {-23, 0.5, -1, kUnitLufs},  // EBU R 128
};

const Standard* Find(int standard) {
    // The signed size keeps this comparison free of conversions. Here -1 and 2 both give null.
    return standard >= 0 && standard < std::ssize(kStandards) ? &kStandards[standard] : nullptr;
}

// The pointer to a member lets the three getters share one lookup. The value is written for a
// known standard and otherwise left alone.
bool Read(int standard, double Standard::*field, double& value) {
    const Standard* known = Find(standard);
    if (known) value = known->*field;
    return known != nullptr;
}

const char* LabelKey(int unit, bool absolute) {
    // Any unit other than this one gets the LUFS or LU label, whereas an unknown standard is given
    // this unit: standard 7 leads to LKFS, but unit 7 to LUFS.
    if (unit == kUnitLkfs) {
        return absolute ? "$$$/QEN/EncoderHost/Loudness/kIdentifier_LKFS=LKFS"
                        : "$$$/QEN/EncoderHost/Loudness/kIdentifier_LK=LK";
    }
    return absolute ? "$$$/QEN/EncoderHost/Loudness/kIdentifier_LUFS=LUFS"
                    : "$$$/QEN/EncoderHost/Loudness/kIdentifier_LU=LU";
}

}  // namespace

int GetUnitForLoudnessStandard(int standard) {
    const Standard* known = Find(standard);
    return known ? known->unit : kUnitLkfs;
}

std::u16string GetLoudnessUnitString(int unit, bool absolute) {
    return kivcore::config::Localizer::Get()->GetLocalizedString(LabelKey(unit, absolute));
}

bool GetTargetLoudnessForLoudnessStandard(int standard, double& target) {
    return Read(standard, &Standard::target, target);
}

bool GetLoudnessToleranceForLoudnessStandard(int standard, double& tolerance) {
    return Read(standard, &Standard::tolerance, tolerance);
}

bool GetMaxTruePeakLevelForLoudnessStandard(int standard, double& level) {
    return Read(standard, &Standard::maxTruePeak, level);
}

bool AreCustomLoudnessSettings(int standard, double tolerance, double maxTruePeak) {
    const Standard* known = Find(standard);
    // The comparison is exact and leaves the target out. For standard 1, 0.5 and -1 are not
    // custom, but 0.51 and -1 are.
    return known && (tolerance != known->tolerance || maxTruePeak != known->maxTruePeak);
}

}  // namespace dsp::loudness
