/*
 * Runs pitch correction either in two offline passes or live. Offline, Initialize starts a profile
 * pass, ProcessProfile feeds the detector and ProcessFinished plans the envelope; a second
 * Initialize then starts the rendering pass, in which ProcessWithEnvelope applies it. Live,
 * Process hands the detector, planner and renderer to the driver in a single call. All of them
 * work on one block track in State, and the pass chosen by Initialize decides which calls do
 * anything.
 */
#include <zerizizerid/pitch/pitch_correct_dsp.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/pitch/detail/real_time_driver.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/indexed_parameters.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <utility>

namespace dsp {
namespace {

// Each row holds the lowest, highest and default value. The 4096 lies outside its bounds because
// callers see 0 to 1 for what is kept as a transform size.
constexpr ParameterTable<PitchCorrectDSP::kParameterCount> kTable{{
    {0, 2, 0},
    {0, 1, 4096},
    {-0.5f, 1.5f, 1},
    {410, 470, 440},
    {0, 11, 11},
    {0, 2, 0},
    {10, 200, 110},
    {1, 10, 2},
    {0.25f, 4, 1},
}};

// Entries beyond the clip's last block.
constexpr std::size_t kProfilePadding = 3;
constexpr std::size_t kPlannedEnvelopePadding = 20;
constexpr std::size_t kEnvelopePadding = 10;

enum class Pass { kNone, kProfile, kOffline, kRealTime };

}  // namespace

// Everything a copy of the effect duplicates, including a pass in progress. The settings may
// change during a pass, but `passChannels` keeps the channel count that the pass started with.
struct PitchCorrectDSP::State {
    int WholePart(Parameter index) const { return SaturatingCast(parameters[index]); }
    // Needs a started pass, since `passChannels` is 0 before the first one and the clamp's limits
    // would cross. The parameter's upper bound is the channel count itself, so in stereo a value
    // of 2 becomes channel 1.
    int AnalysedChannel() const { return std::clamp(WholePart(kAnalysedChannel), 0, passChannels - 1); }
    std::size_t BlockCount() const { return static_cast<std::size_t>(clip.blockCount); }
    pitch::CorrectionRenderer::Context RenderContext() { return {clip, track, parameters[kCurrentRatio]}; }

    pitch::PassFormat Format() const {
        return {channels, sampleRate, sampleRate / pitch::kBlocksPerSecond,
                pitch::NextFFTSize(WholePart(kFFTSize))};
    }

    // Blocks are counted from frame 0, not from the clip's start, and a partial one counts in
    // full: with blocks of 512, a start of 1000 and a duration of 1000 give 4. A very low sample
    // rate makes the block length 0, and the old count then stays.
    void CountBlocks() {
        const int block = Format().blockFrames;
        if (block > 0) clip.blockCount = std::max(0LL, (clip.start + clip.duration + block - 1) / block);
    }

    void SetRuntimeParams() {
        scale = pitch::GetFrequencies(parameters[kReferenceHz], parameters.AsInt(kKey), WholePart(kScale));
        scaleDirty = false;
    }

    pitch::CorrectionPlanner Planner() const {
        return {scale, sampleRate, WholePart(kRangeCents),
                std::clamp(WholePart(kSmoothingBlocks), 0, pitch::CorrectionSmoother::kMaxHalfWidth)};
    }

    /// Every channel of a block, with each bad sample as silence.
    const float* const* Admit(const float* const* in, int frames) {
        return ordinary.Admit(in, static_cast<std::size_t>(passChannels), static_cast<std::size_t>(frames));
    }

    // Depends on `pass`, so it must run after that is set. A rendering pass offline keeps an
    // envelope that was planned or supplied earlier, and fills in ratios of 1, meaning no
    // correction, only if there is none.
    void PrepareTrack() {
        track.entries = 0;
        if (pass == Pass::kProfile) {
            track.profile.assign(BlockCount() + kProfilePadding, 0.0f);
            track.envelope.assign(BlockCount() + kPlannedEnvelopePadding, 0.0);
        } else if (pass == Pass::kRealTime) {
            track.profile.assign(pitch::kWindowBlocks, 0.0f);
            track.envelope.assign(pitch::kWindowBlocks, 1.0);
        } else if (track.envelope.empty()) {
            track.envelope.assign(BlockCount() + kEnvelopePadding, 1.0);
        }
    }

    int channels = 2;
    int sampleRate = 44100;
    pitch::Clip clip;
    IndexedParameters<kParameterCount> parameters{kTable};
    pitch::Scale scale;
    bool scaleDirty = true;

    Pass pass = Pass::kNone;
    int passChannels = 0;
    bool hasTakenInput = false;
    pitch::BlockTrack track;
    pitch::PitchDetector detector;
    pitch::CorrectionRenderer renderer;
    pitch::RealTimeDriver driver;
    dsp::detail::OrdinaryInput ordinary;
};

PitchCorrectDSP::PitchCorrectDSP() : state_(std::make_unique<State>()) {}

PitchCorrectDSP::PitchCorrectDSP(PitchCorrectDSP& other) : state_(std::make_unique<State>(*other.state_)) {}

// The new state is complete before the old one is released, so self-assignment works and a failed
// copy leaves this object as it was.
PitchCorrectDSP& PitchCorrectDSP::operator=(PitchCorrectDSP& other) {
    state_ = std::make_unique<State>(*other.state_);
    return *this;
}

PitchCorrectDSP::~PitchCorrectDSP() = default;

// Too many channels leave the old count in place. Negative counts become 0, with which Initialize
// starts no pass.
void PitchCorrectDSP::SetChannels(int channels) {
    if (dsp::detail::FormatRange{}.TooManyChannels(channels)) return;
    channels = std::max(channels, 0);
    state_->channels = channels;
    state_->parameters.SetBounds(kAnalysedChannel, 0, static_cast<float>(channels));
}

// An unsupported rate is ignored. The block count is not updated here, but Initialize counts
// again.
void PitchCorrectDSP::SetSampleRate(int sampleRate) {
    if (!dsp::detail::FormatRange{}.HasRate(sampleRate)) return;
    state_->sampleRate = sampleRate;
}

void PitchCorrectDSP::SetStartOffset(long long frame) {
    state_->clip.start = frame;
    state_->CountBlocks();
}

void PitchCorrectDSP::SetDuration(long long frames) {
    state_->clip.duration = frames;
    state_->CountBlocks();
}

void PitchCorrectDSP::SetCurrentOffset(long long frame) {
    state_->clip.playPosition = frame;
}

double PitchCorrectDSP::GetDuration() const {
    return static_cast<double>(state_->clip.duration);
}

void PitchCorrectDSP::SetParameter(int index, float value) {
    // An input of 0.5 is stored as 2048, and GetParameter turns 2048 back into 0.5.
    if (index == kFFTSize) value = value < 0.33 ? 1024.0f : value < 0.66 ? 2048.0f : 4096.0f;
    state_->parameters.Store(index, value);
    // These three define the note table, which Process rebuilds at its next call.
    if (index == kReferenceHz || index == kKey || index == kScale) state_->scaleDirty = true;
}

float PitchCorrectDSP::GetParameter(int index) const {
    const float value = state_->parameters.Get(index);
    if (index != kFFTSize) return value;
    return value == 1024 ? 0.0f : value == 2048 ? 0.5f : 1.0f;
}

void PitchCorrectDSP::GetBounds(int index, float& min, float& max) {
    state_->parameters.GetBounds(index, min, max);
}

unsigned PitchCorrectDSP::GetBlockSize() const {
    return state_->Format().blockFrames;
}

unsigned PitchCorrectDSP::GetLatency(bool realTime) const {
    const pitch::PassFormat format = state_->Format();
    return realTime ? format.RealTimeLatency() : format.OfflineLatency();
}

void PitchCorrectDSP::SetCorrectionWL(const std::vector<float>& profile) {
    if (!profile.empty()) state_->track.profile = profile;
}

// Puts `env` at block `first`, with ratios of 1 before it. For a clip of 100 blocks, 50 values
// from block 10 end at 60 and the envelope is extended with zeros to 110; 85 values end at 95,
// close enough to the clip's end, and it stops at 105.
void PitchCorrectDSP::SetCorrectionEnvelope(unsigned first, const std::vector<double>& env) {
    if (env.empty()) return;
    std::vector<double>& envelope = state_->track.envelope;
    envelope.assign(first, 1.0);
    envelope.insert(envelope.end(), env.begin(), env.end());
    const bool coversClip = envelope.size() + kEnvelopePadding >= state_->BlockCount();
    envelope.resize((coversClip ? envelope.size() : state_->BlockCount()) + kEnvelopePadding);
}

void PitchCorrectDSP::GetPitchProfile(std::vector<float>& out) {
    if (state_->track.profile.empty()) return;
    out = state_->track.profile;
    // Cuts off the padding and any blocks without an entry. If there is no profile, `out` keeps
    // its old contents.
    out.resize(state_->track.entries);
}

void PitchCorrectDSP::GetSuggestedCorrections(std::vector<double>& out) const {
    if (!state_->track.envelope.empty()) out = state_->track.envelope;
}

void PitchCorrectDSP::Initialize(bool profilePass, bool realTime) {
    State& state = *state_;
    const pitch::PassFormat format = state.Format();
    // Clearing the pass first means that an unusable format leaves the processing calls doing
    // nothing, rather than running on old buffers.
    state.pass = Pass::kNone;
    state.renderer.Release();
    state.driver = {};
    if (format.channels < 1 || format.blockFrames < 1) return;

    // The sample rate may have changed since the last count, and both the renderer and the track
    // depend on the result.
    state.CountBlocks();
    state.SetRuntimeParams();
    state.detector.Initialize(format);
    // Copies as long as the output queue, so that no call allocates for a bad sample alone.
    state.ordinary.Reserve(
        static_cast<std::size_t>(format.channels),
        static_cast<std::size_t>(pitch::CorrectionRenderer::kQueuedBlocks * format.blockFrames));
    if (!profilePass) state.renderer.Initialize(format, state.clip, static_cast<int>(GetLatency(realTime)));
    if (!profilePass && realTime) state.driver = pitch::RealTimeDriver(format);

    state.pass = profilePass ? Pass::kProfile : realTime ? Pass::kRealTime : Pass::kOffline;
    state.passChannels = format.channels;
    state.hasTakenInput = false;
    state.PrepareTrack();
}

// Resets the current ratio in every case, but restarts the detector and renderer only if no live
// audio has been taken since Initialize.
void PitchCorrectDSP::Resume() {
    State& state = *state_;
    state.renderer.ExpectInput(state.clip.duration);
    state.parameters[kCurrentRatio] = 1;

    // A new start would put the detector out of step with the audio that is held back.
    if (state.pass == Pass::kRealTime && state.hasTakenInput) return;
    state.detector.Resume();
    state.renderer.Resume();
}

void PitchCorrectDSP::Suspend() {
    state_->parameters[kCurrentRatio] = 1;
}

// Reads only the analysed channel and works in any started pass. The result is whatever the
// detector's Feed reports.
int PitchCorrectDSP::ProcessProfile(float** in, int frames, bool stopAtWindow) {
    State& state = *state_;
    if (state.pass == Pass::kNone || frames <= 0) return 0;
    const kivaccelerate::DenormalGuard guard;
    state.hasTakenInput = true;
    const float* analysed = in[state.AnalysedChannel()];
    const auto ordinary = state.ordinary.Admit(std::span(analysed, static_cast<std::size_t>(frames)));
    return state.detector.Feed(ordinary.data(), frames, state.track, stopAtWindow);
}

// Turns the collected profile into the envelope, so it belongs after the last ProcessProfile call
// and before the Initialize of the rendering pass, which would reset `entries`.
bool PitchCorrectDSP::ProcessFinished() {
    state_->Planner().CalculateCorrections(state_->BlockCount(), state_->track);
    return true;
}

int PitchCorrectDSP::ProcessWithEnvelope(float** in, float** out, int frames, bool realTime) {
    State& state = *state_;
    if ((state.pass != Pass::kOffline && state.pass != Pass::kRealTime) || frames <= 0) return 0;
    const kivaccelerate::DenormalGuard guard;
    state.hasTakenInput = true;
    pitch::CorrectionRenderer::Input input{state.Admit(in, frames), frames};
    // This branch writes nothing to `out`: it renders a window, slides the track by what the
    // renderer returns, and reports the frames taken from `in`. The other branch returns the
    // result of Deliver instead.
    if (realTime) {
        constexpr int kBlocks = pitch::RealTimeDriver::kBlocksPerTurn;
        state.track.Slide(state.renderer.RenderWindow(input, state.RenderContext(), 0, kBlocks));
        return input.taken;
    }
    state.renderer.RenderTimeline(input, state.RenderContext(), !state.parameters.IsOn(kBlockwiseEnd));
    return state.renderer.Deliver(out, frames);
}

void PitchCorrectDSP::Process(float** in, float** out, int frames) {
    State& state = *state_;
    // Done before the pass is checked, so a new key, scale or reference applies from this call
    // without another Initialize. The correction range and smoothing need no such flag, because
    // Planner() reads them afresh each time.
    if (state.scaleDirty) state.SetRuntimeParams();
    if (state.pass != Pass::kRealTime || frames <= 0) return;
    const kivaccelerate::DenormalGuard guard;
    state.hasTakenInput = true;
    state.driver.Process(
        state.Admit(in, frames), out, frames, state.AnalysedChannel(),
        {state.detector, state.Planner(), state.renderer, state.track, state.RenderContext()});
}

}  // namespace dsp
