/*
 * Runs each channel through two segment-wise steps in series, a stretch and a resampling, in the
 * order that StretchesFirst() picks. Samples pass from the channel's input ring through the
 * intermediate ring to its output ring, from which Process() fills the caller's buffer. The format
 * and parameter setters release or mark what a change makes stale, and ApplyPendingChanges()
 * rebuilds it at the next Process(). The steps work on state_->progress, a working copy that
 * Process() loads before a channel's turn and stores back after it.
 */
#include <zerizizerid/pitch/stretch.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/pitch/detail/lag_search.h>
#include <zerizizerid/pitch/detail/shifter_state.h>
#include <zerizizerid/pitch/detail/sinc_kernels.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace dsp {

Stretch::Stretch()
    : state_(std::make_unique<pitch::ShifterState>()), search_(std::make_unique<pitch::LagSearch>()) {
    Initialize();
}

// The source's search object moves into the copy, and the source receives a new one so that its
// pointer stays valid.
Stretch::Stretch(Stretch& other)
    : state_(std::make_unique<pitch::ShifterState>(*other.state_)),
      search_(std::exchange(other.search_, std::make_unique<pitch::LagSearch>())) {}

Stretch& Stretch::operator=(Stretch& other) {
    if (this != &other) {
        *state_ = *other.state_;
        *search_ = std::exchange(*other.search_, {});
    }
    return *this;
}

Stretch::~Stretch() = default;

void Stretch::SetChannels(int channels) {
    if (dsp::detail::FormatRange{}.TooManyChannels(channels)) return;
    channels = std::max(channels, 0);
    // Setting the same count again keeps the audio. A different one releases the channels here,
    // and the next Process() allocates them anew.
    if (std::exchange(state_->channelCount, channels) != channels) Deinitialize();
}

void Stretch::SetSampleRate(int sampleRate) {
    if (!dsp::detail::FormatRange{}.HasRate(sampleRate)) return;
    if (std::exchange(state_->sampleRate, sampleRate) == sampleRate) return;
    Deinitialize();
    state_->parametersPending = true;
}

void Stretch::SetParameter(int index, float value) {
    if (!pitch::ShifterParameters::IsValid(index)) return;
    state_->parameters.Set(index, value);
    // With the automatic mode on, these two indices overwrite the segment rate and the overlap.
    // Values set by hand afterwards stand until the ratio or the switch is set again.
    if ((index == kRatio || index == kAutomatic) && state_->parameters.IsOn(kAutomatic))
        AutomaticSetDefaults();
    state_->parametersPending = true;
}

float Stretch::GetParameter(int index) const {
    return state_->parameters.Get(index);
}

void Stretch::GetBounds(int index, float& min, float& max) {
    state_->parameters.GetBounds(index, min, max);
}

void Stretch::AutomaticSetDefaults() {
    constexpr double kKneeRatio = 1.4;
    const float ratio = state_->Ratio();
    const double fromKnee = kKneeRatio - ratio;
    // The overlap is least at the knee, 27 percent, and grows with the distance from it: 28.7 at
    // ratio 1 and 34.0 at 0.5. Ratios from 0.5 to 2 stay far below the cap.
    state_->parameters[kOverlapPercent] =
        static_cast<float>(std::min(80.0, 27 + 27 * std::log10(fromKnee * fromKnee + 1)));
    // Both branches give about 42.9 Hz at the knee, so the rate has no jump there. It rises to 48
    // at ratio 1 and 58.5 at 0.5 on one side, and to 61.2 at 2 on the other.
    state_->parameters[kSegmentRateHz] =
        fromKnee > 0 ? 48 - 35 * std::log10(ratio) : static_cast<float>(35 + 118 * std::log10(ratio / 1.2));
}

int Stretch::GetLatency() const {
    return state_->frozenLatency ? *state_->frozenLatency : ComputeLatency();
}

int Stretch::ComputeLatency() const {
    return pitch::LatencyFor(pitch::CalculateParameters(state_->parameters, state_->sampleRate),
                             state_->sampleRate);
}

void Stretch::Resume() {
    // This must come before Initialize(), which builds the channels with GetLatency() and would
    // otherwise use a value frozen by an earlier Resume().
    state_->frozenLatency = ComputeLatency();
    Initialize();
    InitializeParameters();
}

void Stretch::Suspend() {
    state_->frozenLatency.reset();
}

void Stretch::SetDuration(long long frames) {
    state_->duration = frames;
}

double Stretch::GetDuration() const {
    return static_cast<double>(state_->duration);
}

void Stretch::Initialize() {
    Deinitialize();
    pitch::ShifterState& state = *state_;
    *search_ = {};
    state.progress.resamplingPosition = 0;
    state.progress.stretchCarry = 0;
    for (int channel = 0; channel < state.channelCount; ++channel) {
        state.channels.emplace_back(GetLatency());
        // The loop leaves the last channel current, which is the one ProcessOneSample() works on.
        state.currentChannel = channel;
    }
    // Sized for the longest kernels, so that a later change of quality rebuilds the table without
    // allocating.
    state.kernels.resize(pitch::kKernelPhases * pitch::kMaxKernelTaps);
    state.initialisePending = false;
    state.parametersPending = true;
}

void Stretch::Deinitialize() {
    state_->channels.clear();
    state_->kernels = std::vector<float>();
    // An empty kernelTaps makes InitializeParameters() rebuild the table, and tells
    // ProcessOneSample() that there is setup to do.
    state_->kernelTaps.reset();
    state_->initialisePending = true;
}

void Stretch::InitializeParameters() {
    pitch::ShifterState& state = *state_;
    state.layout = pitch::CalculateParameters(state.parameters, state.sampleRate);
    // The table depends on the number of taps alone, so a new ratio or segment rate updates the
    // layout without the cost of a rebuild.
    if (state.kernelTaps != state.layout.taps) {
        BuildInterpArray(pitch::kKernelPhases, state.layout.taps, state.kernels.data());
        state.kernelTaps = state.layout.taps;
    }
    state.parametersPending = false;
}

void Stretch::ApplyPendingChanges() {
    // Initialize() goes first because it drops the kernels and raises parametersPending, which the
    // next line then serves.
    if (state_->initialisePending) Initialize();
    if (state_->parametersPending) InitializeParameters();
}

void Stretch::ChangeParameterForChannel(int channel) {
    state_->currentChannel = channel;
    state_->progress = state_->Current().progress;
}

void Stretch::SaveParameterForChannel(int channel) {
    state_->channels[channel].progress = state_->progress;
}

void Stretch::Process(float** in, float** out, int frames) {
    const kivaccelerate::DenormalGuard guard;
    ApplyPendingChanges();
    for (int channel = 0; channel < state_->channelCount; ++channel) {
        ChangeParameterForChannel(channel);
        // Each span of the output is written only after its input has been read, so the output can hold
        // the input with its bad samples silenced.
        if (frames > 0)
            ProcessCurrentChannel(
                detail::AdmitIntoOutput({in[channel], static_cast<std::size_t>(frames)}, out[channel]),
                out[channel], frames);
        SaveParameterForChannel(channel);
    }
}

void Stretch::ProcessOneSample(float& out, float in) {
    // Tests only for a missing table, not for pending parameters, which therefore wait for
    // Process() or Resume().
    if (!state_->kernelTaps) ApplyPendingChanges();
    out = 0;
    const float ordinary = detail::AdmitSample(in);
    if (!state_->channels.empty()) ProcessCurrentChannel(&ordinary, &out, 1);
}

void Stretch::ProcessCurrentChannel(const float* in, float* out, int frames) {
    pitch::ShifterChannel& channel = state_->Current();
    for (int done = 0; done < frames;) {
        // Cuts the block where a step can next run, so that steps do not depend on how the caller
        // divides the audio. If a step wants 1000 frames and the input holds 700, a block of 512
        // is taken as 300 and 212.
        const int span = std::min(frames - done, FramesUntilNextStep());
        channel.input.Append(in + done, span);

        // Long segments can outlast the latency. The output then waits, in silence.
        const int ready = std::min(span, channel.output.count);
        channel.output.CopyOut(0, ready, out + done);
        channel.output.Consume(ready);
        std::fill_n(out + done + ready, span - ready, 0.0f);

        RunSteps();
        done += span;
    }
}

int Stretch::FramesUntilNextStep() const {
    pitch::ShifterState& state = *state_;
    const pitch::SegmentLayout& layout = state.layout;
    const auto wanted = [&](bool stretching) {
        // RunSteps() asks for more than `threshold` samples and the step for its own input, so the
        // larger of the two decides.
        return std::max(layout.threshold + 1,
                        stretching ? layout.StretchInput(state.Ratio(), state.progress.firstSegmentPending)
                                   : layout.ResamplingInput(state.Ratio()));
    };

    // A second step that has its input waits only for room, which any frame may bring.
    if (state.Current().intermediate.count >= wanted(!state.StretchesFirst())) return 1;
    // The input may already hold enough while the first step waits for room. The minimum of 1
    // keeps the loop in ProcessCurrentChannel() moving.
    return std::max(1, wanted(state.StretchesFirst()) - state.Current().input.count);
}

void Stretch::RunSteps() {
    const auto drain = [this](MONOBUFFERRING& source, MONOBUFFERRING& target, bool stretching) {
        while (source.count > state_->layout.threshold) {
            if (!(stretching ? DoStretch(&source, &target) : DoResample(&source, &target))) break;
        }
    };
    pitch::ShifterChannel& channel = state_->Current();
    // The first step fills the ring that the second empties, so in this order new audio can pass
    // through both in one call.
    drain(channel.input, channel.intermediate, state_->StretchesFirst());
    drain(channel.intermediate, channel.output, !state_->StretchesFirst());
}

}  // namespace dsp
