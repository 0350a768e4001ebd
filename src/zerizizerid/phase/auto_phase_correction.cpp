/*
 * Aligns a stereo pair by measuring its time offset and reading each channel from a delay line at
 * a shifted position. Each sample goes to both the tracker, which yields the shift and balance to
 * apply, and the delay line, which supplies the output. Both are set up from one Geometry, so they
 * must be initialised together. Setters that change the channel count, the rate or the analysis
 * size only raise `needsInitialization_`, and the next block acts on it before reading anything
 * else.
 */
#include <zerizizerid/phase/auto_phase_correction.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace dsp {
namespace {

constexpr ParameterInfo Switch(bool on) {
    return {-0.5f, 1.49f, on ? 1.0f : 0.0f, ParameterKind::kSwitch};
}

// Rows are looked up by the Parameter enumerators, so their order must match the enum.
constexpr ParameterTable<AutoPhaseCorrection::kParameterCount> kTable{{
    Switch(false),              // kManualDelays
    Switch(false),              // kSwitch1
    Switch(true),               // kSwitch2
    Switch(false),              // kSwitch3
    {127.5001f, 4096.5f, 256},  // kAnalysisSize
    {0.5f, 3.49f, 2},           // kCorrectionMode
    {1, 5, 3},                  // kIntervalMs
    {0.1f, 4, 1},               // kTrackingSpeed
    {-250, 250, 0},             // kFirstDelayUs
    {-250, 250, 0},             // kSecondDelayUs
    Switch(true),               // kAutoAlign
    Switch(false),              // kAutoBalance
    {0, 1, 0},                  // kPlaying
}};

// Compared for equality with the stored mode, which SetParameter() keeps a whole number. A mode
// other than these two moves the second channel.
constexpr float kMoveBoth = 2;
constexpr float kMoveFirst = 3;

/// The block that a bad sample can arrive in without the copies growing.
constexpr std::size_t kReservedFrames = 8192;

/// A tie goes to the smaller size.
float NearestAnalysisSize(float value) {
    constexpr int kSmallest = 128;
    constexpr int kLargest = 4096;
    const int wanted = SaturatingCast(value + 0.49999);
    // Doubles the size while the wanted one lies beyond the midpoint to the next: 192 is not above
    // 128 + 64 and stays at 128, while 193 goes on to 256. Values outside the range end at 128 or
    // 4096.
    int size = kSmallest;
    while (size < kLargest && wanted > size + size / 2) size *= 2;
    return static_cast<float>(size);
}

/// Turns the pair by the angle that makes it equally loud on both sides, which keeps its power.
std::array<float, 2> Rebalanced(float first, float second, float balancePercent) {
    const float cross = -balancePercent / 100;
    const float amount = std::abs(cross);
    const float direct = 2 - amount;
    // The gain is 1 / sqrt(direct² + cross²), which makes the step a pure rotation. At 100
    // percent, cross is -1, direct 1 and the gain about 0.707, so the first output is (first +
    // second) * 0.707. The term under the root never falls below 0.5, so no balance divides by
    // zero.
    const auto gain = static_cast<float>(0.5 * std::sqrt(1.0 / (1 - amount * (1 - 0.5 * amount))));
    return {(first * direct - second * cross) * gain, (second * direct + first * cross) * gain};
}

}  // namespace

AutoPhaseCorrection::AutoPhaseCorrection() : parameters_(kTable) {}
AutoPhaseCorrection::AutoPhaseCorrection(const AutoPhaseCorrection&) = default;
AutoPhaseCorrection& AutoPhaseCorrection::operator=(const AutoPhaseCorrection&) = default;
AutoPhaseCorrection::~AutoPhaseCorrection() = default;

void AutoPhaseCorrection::SetChannels(int channels) {
    // The flag is only ever added to, so setting the same value again cannot cancel an
    // initialisation that is already due.
    needsInitialization_ |= std::exchange(channels_, channels) != channels;
}

void AutoPhaseCorrection::SetSampleRate(int sampleRate) {
    if (!detail::FormatRange{}.HasRate(sampleRate)) return;
    needsInitialization_ |= std::exchange(sampleRate_, sampleRate) != sampleRate;
}

void AutoPhaseCorrection::SetParameter(int index, float value) {
    if (!parameters_.IsValid(index)) return;
    switch (index) {
        case kAnalysisSize:
            if (!std::isnan(value))
                needsInitialization_ |= parameters_.Store(index, NearestAnalysisSize(value));
            break;
        case kCorrectionMode:
            if (!std::isnan(value)) parameters_[index] = static_cast<float>(SaturatingCast(value + 0.5));
            break;
        case kFirstDelayUs:
        case kSecondDelayUs:
            if (!std::isnan(value)) SetManualDelay(index, value);
            break;
        default: parameters_[index] = kTable[index].Quantize(value);
    }
}

void AutoPhaseCorrection::SetManualDelay(int index, float microseconds) {
    constexpr float kLongestUs = 1e7f;  // Beyond any history, and its hundredths still fit an int.
    constexpr int kBias = 1000000;      // Makes truncation round negative delays half up too.
    microseconds = std::clamp(microseconds, -kLongestUs, kLongestUs);
    manualDelaysUs_[index - kFirstDelayUs] = microseconds;
    // -0.125 becomes -12.5 + 1000000.5 = 999988, hence -12 hundredths and a reported -0.12, while
    // 0.125 is reported as 0.13.
    const int hundredths = static_cast<int>(100 * microseconds + (kBias + 0.5f)) - kBias;
    parameters_[index] = static_cast<float>(hundredths) / 100;
}

float AutoPhaseCorrection::GetParameter(int index) const {
    return parameters_.Get(index);
}

void AutoPhaseCorrection::GetBounds(int index, float& minimum, float& maximum) const {
    parameters_.GetBounds(index, minimum, maximum);
}

void AutoPhaseCorrection::Resume() {
    // Runs even if no setting has changed, so that old history is not heard after a pause.
    Initialize();
    playing_ = true;
    parameters_[kPlaying] = 1;
}

void AutoPhaseCorrection::Suspend() {
    playing_ = false;
    parameters_[kPlaying] = 0;
}

void AutoPhaseCorrection::ResetParams() {
    // Relies on kPlaying being the last index. The channel count and the sample rate are not
    // parameters and stay as they are.
    for (int index = 0; index < kPlaying; ++index) parameters_[index] = kTable[index].defaultValue;
    manualDelaysUs_ = {};
    needsInitialization_ = true;
}

double AutoPhaseCorrection::BoundedParameter(int index) const {
    const ParameterInfo& info = kTable[index];
    const float value = parameters_[index];
    // std::clamp would let a NaN through, so that case takes the default.
    return std::isnan(value) ? info.defaultValue : std::clamp(value, info.min, info.max);
}

void AutoPhaseCorrection::Initialize() {
    const auto geometry =
        phase::Geometry::For(parameters_.AsInt(kAnalysisSize), static_cast<float>(sampleRate_),
                             BoundedParameter(kIntervalMs), BoundedParameter(kTrackingSpeed));
    // Tracker and delay line must get the same geometry, or the shifts found by one would not fit
    // the history of the other.
    tracker_.Init(geometry);
    delay_.Init(geometry);
    latency_ = geometry.latency;
    ordinary_.Reserve(2, kReservedFrames);
    needsInitialization_ = false;
}

phase::TrackingMode AutoPhaseCorrection::CurrentMode() const {
    phase::TrackingMode mode;
    mode.align = parameters_.IsOn(kAutoAlign);
    mode.balance = parameters_.IsOn(kAutoBalance);
    if (parameters_.IsOn(kManualDelays))
        mode.manual = {manualDelaysUs_[0] * sampleRate_ / 1e6, manualDelaysUs_[1] * sampleRate_ / 1e6};
    return mode;
}

void AutoPhaseCorrection::ProcessReplacing(float** in, float** out, int frames) {
    // The host's buffers hold as many channels as it says, so fewer than a pair cannot be read.
    if (channels_ < 2) return;
    if (needsInitialization_) Initialize();
    const kivaccelerate::DenormalGuard guard;
    // Read once per block, so a switch or manual delay changed between blocks acts from the next
    // block on, without an initialisation.
    const phase::TrackingMode mode = CurrentMode();
    // A negative count would turn into a huge unsigned one.
    const float* const* admitted = ordinary_.Admit(in, 2, static_cast<std::size_t>(std::max(frames, 0)));
    for (int i = 0; i < frames; ++i) {
        // Both inputs of a frame are read before either output is written, which lets `in` and
        // `out` be the same buffers.
        const StereoSample corrected = ProcessOneSample({admitted[0][i], admitted[1][i]}, mode);
        out[0][i] = corrected[0];
        out[1][i] = corrected[1];
    }
}

AutoPhaseCorrection::StereoSample AutoPhaseCorrection::ProcessOneSample(StereoSample in,
                                                                        const phase::TrackingMode& mode) {
    tracker_.Push(in[0], in[1], mode);
    delay_.Push(in[0], in[1]);
    // Until the delay line can be read, the output is silence and no correction is taken from the
    // tracker.
    if (!delay_.IsReadable()) return {};

    const auto correction = tracker_.Next();
    const StereoSample shifts = ReadShifts(correction, mode.IsAutomatic());
    const StereoSample aligned{delay_.Read(0, shifts[0]), delay_.Read(1, shifts[1])};
    // Rebalancing by 0 would return the pair unchanged, so this only saves the work.
    return correction.balance == 0 ? aligned : Rebalanced(aligned[0], aligned[1], correction.balance);
}

AutoPhaseCorrection::StereoSample AutoPhaseCorrection::ReadShifts(
    const phase::ShiftTracker::Correction& correction, bool automatic) const {
    const float shift = correction.firstShift;
    // A negative shift reads older samples, so a positive manual delay has to be negated.
    if (!automatic) return {-shift, -correction.secondShift};
    // In each mode the second channel's shift less the first's equals `shift`. A shift of 4 gives
    // {-2, 2} here, {-4, 0} when the first channel moves and {0, 4} when the second does.
    if (parameters_[kCorrectionMode] == kMoveBoth) return {-shift * 0.5f, shift * 0.5f};
    if (parameters_[kCorrectionMode] == kMoveFirst) return {-shift, 0};
    return {0, shift};
}

}  // namespace dsp
