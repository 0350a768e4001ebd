/*
 * Turns the noise sources into finished channels with gain, optional grey filtering, DC offset and
 * optional input. Setters store their values, and the next Process() applies changed parameters by
 * restarting the sources. The grey filter is set up apart from that, as its buffers depend on the
 * channels, rate and colour. Process() works in pieces that fit the local buffers and end no later
 * than the filter's block.
 */
#include <zerizizerid/generators/noise.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace dsp::noise {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

namespace vec = kivaccelerate::utility;

constexpr ParameterTable<kNumParameters> kTable{{
    {1, 4, 2},
    {1, 4, 2},
    {2, 40, 36},
    {0, 1000, 500},
    {-100, 100, 0},
    {0, 36000, 10},
    {-0.5f, 1.5f, 0},
    {0, 2, 0},
}};

constexpr float kSourceFullScale = 32767;

/// The spatial relation mixes three sources, and so is turned down. Brown noise sets its level at the source.
double OutputLevelDb(const detail::NoiseSources::Settings& settings) {
    const bool spatial = settings.relation == kSpatial;
    switch (settings.color) {
        // Pink values stay within 16 but are still divided by 32767 later, so they are raised
        // where white ones are lowered.
        case kPink: return settings.levelDb + 25 - (spatial ? 1.6 : 0);
        case kWhite:
        case kGrey: return settings.levelDb - 35.24 - (spatial ? 3 : 0);
        default: return 0;
    }
}

}  // namespace

NoiseDSP::NoiseDSP() : parameters_(kTable) {}
// Copying takes the grey filter's transform out of the source, which is why the source is not
// const.
NoiseDSP::NoiseDSP(NoiseDSP& source) = default;
NoiseDSP& NoiseDSP::operator=(NoiseDSP& source) = default;
NoiseDSP::~NoiseDSP() = default;

void NoiseDSP::SetChannels(int channels) {
    if (kFormats.TooManyChannels(channels)) return;
    channels = std::max(channels, 0);
    // The grey filter holds buffers for each channel, so it has to be set up anew for the new
    // count.
    setup_.channels = channels;
    SampleRateDependentInitialization();
}

void NoiseDSP::SetSampleRate(int rate) {
    if (rate > kFormats.highestRate) return;
    if (std::exchange(setup_.sampleRate, rate) != rate) SampleRateDependentInitialization();
}

void NoiseDSP::SetParameter(int index, float value) {
    if (!std::isfinite(value)) return;
    // The loudest sample stays a finite float through every filter of the colours.
    if (index == kLevel) value = std::min(value, dsp::detail::kHighestGainDb);
    if (!parameters_.Store(index, value)) return;
    setup_.parametersChanged = true;
    // The filter is set up just while the colour is grey, so a switch to grey must do it before
    // the next Process().
    if (index == kColor) SampleRateDependentInitialization();
}

unsigned NoiseDSP::GetLatency() const {
    return IsGrey() ? detail::GreyFilter::LatencyFor(greyLength_) : 0;
}

void NoiseDSP::Initialize() {
    SetRuntimeParams();
    // This is cleared even if the rebuild could not run. parametersChanged then stays set, and the
    // next Process() tries again.
    setup_.initializePending = false;
}

void NoiseDSP::Process(float** in, float** out, int frames) {
    if (setup_.duration == 0) return;
    if (setup_.initializePending || setup_.parametersChanged) Initialize();
    // Until a rebuild has succeeded there is no valid gain or seed, and the output is left
    // untouched.
    if (!started_) return;

    const kivaccelerate::DenormalGuard guard;
    for (int done = 0; done < frames;) {
        int piece = std::min(kPieceFrames, frames - done);
        // Exchange() must not write past the hop: at position 24500 of 24578, a piece has at most
        // 78 frames.
        if (IsGrey()) piece = std::min(piece, grey_.FramesToBlockEnd());
        ProcessPiece(in, out, done, piece);
        done += piece;
    }
}

bool NoiseDSP::IsGrey() const {
    return SaturatingCast(parameters_[kColor]) == kGrey;
}

void NoiseDSP::SampleRateDependentInitialization() {
    // The length is updated for any colour, so it already fits the rate when grey is chosen later.
    greyLength_ = detail::GreyFilter::LengthFor(setup_.sampleRate, greyLength_);
    if (IsGrey()) grey_.Setup(std::max(setup_.channels, 0), setup_.sampleRate, greyLength_);
}

void NoiseDSP::SetRuntimeParams() {
    if (!setup_.CanRebuild()) return;
    const detail::NoiseSources::Settings settings{
        .color = SaturatingCast(parameters_[kColor]),
        .relation = SaturatingCast(parameters_[kRelation]),
        .levelDb = parameters_[kLevel],
        .widthMicroseconds = parameters_[kWidth],
        .sampleRate = setup_.sampleRate,
    };
    sources_.Restart(settings);
    // The gain also brings the sources from a full scale of 32767 down to 1.
    gain_ = static_cast<float>(DbToGain(OutputLevelDb(settings))) / kSourceFullScale;
    dcOffset_ = parameters_[kDcOffset] / 100;
    started_ = true;
    setup_.parametersChanged = false;
}

void NoiseDSP::ProcessPiece(float** in, float** out, int first, int frames) {
    const auto count = static_cast<std::size_t>(frames);
    std::array<float, kPieceFrames> forChannelOne;
    std::array<float, kPieceFrames> forOthers;
    // Drawn once for all channels, as each call moves the generators on.
    sources_.Generate(count, forChannelOne.data(), forOthers.data());

    const bool grey = IsGrey();
    const bool adds = parameters_[kOutputMode] == kAddToInput;
    std::array<float, kPieceFrames> noise;
    for (int c = 0; c < setup_.channels; ++c) {
        // The channel at index 1 gets the first of the pair, and all others the second.
        const float* source = c == 1 ? forChannelOne.data() : forOthers.data();
        vec::MulConstant(count, source, noise.data(), gain_);
        if (grey) grey_.Exchange(c, {noise.data(), count});
        // Added after the filter, which would otherwise alter the offset.
        vec::AddConstant(count, noise.data(), noise.data(), dcOffset_);
        if (adds) vec::Add_InPlace(count, in[c] + first, noise.data());
        // The output is written last, so `in[c]` and `out[c]` may be the same buffer.
        vec::Copy(count, noise.data(), out[c] + first);
    }
    // The channels share one position in the filter, so it moves after the last of them.
    if (grey) grey_.Advance(frames);
}

}  // namespace dsp::noise
