/*
 * Three histories carry the signal, and their tails serve as the delay lines. The low-pass reads
 * the input history at one offset and the direct path reads it at an older one. The filter's
 * output is the low band, and the direct path minus that output is the high band, so the two add
 * up to the delayed input by construction. Both bands then wait in histories of their own. Setters
 * load the filters and resize the tails; until the input history has been sized by one of them,
 * nothing is split.
 */
#include <zerizizerid/crossover/cross_over_2band.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/copy.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/crossover/detail/linkwitz_riley.h>
#include <zerizizerid/filters/internal/design_math.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/detail/pieces.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>

namespace dsp::crossover {
namespace {

namespace vec = kivaccelerate::utility;

constexpr dsp::detail::FormatRange kFormats{};

/// Keeps a history's tail and block, times three, within reach of an int.
constexpr unsigned kLongestDelayFrames = 1 << 20;

constexpr double kReservedSeconds = 0.1;
constexpr float kFallbackCutoffHz = 20;
constexpr float kHighestCutoffOverRate = 0.499f;

}  // namespace

// The room for a block is worked out from numChannels_, so that member has to stay declared ahead
// of maxBlockSize_ in the class.
CrossOver2Band::CrossOver2Band(unsigned numChannels, float sampleRate, unsigned maxBlockSize)
    : numChannels_(kFormats.ChannelsOrNone(numChannels)),
      maxBlockSize_(dsp::detail::PieceRoom(kFormats.MaximumOr(numChannels_, maxBlockSize, 0u))),
      sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))) {
    // The responses are read from the first filter, so there is one even without channels.
    filters_.resize(std::max(numChannels_, 1u));
    for (auto& filter : filters_) {
        filter = std::make_shared<IIRFilter>(detail::UnloadedFilter());
        filter->Allocate(maxBlockSize_);
    }

    // Sizes the low and high histories only. The input history gets its channels from
    // SetAdditionalInputLatency(), called directly or through SetCutoff() or SetCoefficients().
    SetAdditionalOutputLatency(0, true);
    // Room for the longest unallocated tail and one block: 4800 + 512 = 5312 frames at 48 kHz with
    // blocks of 512.
    const int reserve = SaturatingCast(kReservedSeconds * sampleRate_ + maxBlockSize_);
    for (auto* history : {&inputHistory_, &lowHistory_, &highHistory_})
        history->ReserveMemory(static_cast<int>(numChannels_), reserve);
}

CrossOver2Band::~CrossOver2Band() = default;

void CrossOver2Band::SetCutoff(float cutoff, float alignFrequency, bool clearHistory) {
    // A NaN fails the comparison as well and becomes 20 Hz. The upper limit is applied last: at 48
    // kHz a cutoff of 30000 Hz is designed at 23952 Hz.
    const float designHz =
        std::min(cutoff > 0 ? cutoff : kFallbackCutoffHz, kHighestCutoffOverRate * sampleRate_);
    LoadFilters(detail::DesignUnityLowPass(designHz / sampleRate_).data());

    // Read from the filters just loaded, so this has to follow LoadFilters(). The first filter
    // answers for all, since they carry the same coefficients.
    const float groupDelay =
        filters_.front()->GetGroupDelay(static_cast<float>(RadiansPerSample(alignFrequency)));
    compensationDelay_ =
        std::min(detail::CompensationDelay(groupDelay, alignFrequency, sampleRate_), kLongestDelayFrames);
    // Hands the stored latency back unchanged, so that the input history is resized for the new
    // compensation delay.
    SetAdditionalInputLatency(additionalInputLatency_, clearHistory);
}

void CrossOver2Band::SetCoefficients(
    const kivcore::utility::SmallBlockAllocator::vector<double>& coefficients,
    const unsigned& compensationDelay, const unsigned& outputLatency, const unsigned& inputLatency,
    bool clearHistory) {
    if (coefficients.size() != detail::kFilterLength) return;
    LoadFilters(coefficients.data());
    // Must be stored before the input latency is set, because that call sizes the input history by
    // the sum of both.
    compensationDelay_ = std::min(compensationDelay, kLongestDelayFrames);
    SetAdditionalInputLatency(inputLatency, clearHistory);
    SetAdditionalOutputLatency(outputLatency, clearHistory);
}

void CrossOver2Band::SetAdditionalInputLatency(unsigned latency, bool clearHistory) {
    additionalInputLatency_ = std::min(latency, kLongestDelayFrames);
    // One tail serves two delays. With a compensation delay of 30 and a latency of 100 it holds
    // 130 frames: the direct path reads its start, 130 frames late, and the low-pass reads 30
    // frames further on, 100 late.
    SetDelay(inputHistory_, compensationDelay_ + additionalInputLatency_, clearHistory);
}

void CrossOver2Band::SetAdditionalOutputLatency(unsigned latency, bool clearHistory) {
    // Both bands get the same tail, which keeps them in step and lets GetLatency() ask the low
    // history alone.
    SetDelay(lowHistory_, std::min(latency, kLongestDelayFrames), clearHistory);
    SetDelay(highHistory_, std::min(latency, kLongestDelayFrames), clearHistory);
}

unsigned CrossOver2Band::GetLatency() const {
    return inputHistory_.GetTailSize() + lowHistory_.GetTailSize();
}

float CrossOver2Band::GetFrequencyResponseLP(float frequency) const {
    return filters_.front()->GetMagnitudeResponse(static_cast<float>(RadiansPerSample(frequency)));
}

float CrossOver2Band::GetFrequencyResponseHP(float frequency) {
    // The other latencies shift both bands alike and leave the magnitude as it is, so only the
    // compensation delay enters.
    return static_cast<float>(detail::RemainderMagnitude(filters_.front()->GetCoefficients(),
                                                         compensationDelay_, RadiansPerSample(frequency)));
}

void CrossOver2Band::Reset() {
    // Filters and delays are cleared together: the high band is a difference, so old signal left
    // in either would be heard in it.
    for (const auto& filter : filters_) filter->Reset();
    for (auto* history : {&inputHistory_, &lowHistory_, &highHistory_}) history->Reset();
}

void CrossOver2Band::Process(const float* const* input, unsigned numFrames, float* const* low,
                             float* const* high, float* const* highDirect) {
    Split(numFrames, low, high, highDirect, [&](unsigned first, unsigned frames) {
        dsp::detail::AppendAdmitted(inputHistory_, input, frames, static_cast<int>(first));
    });
}

// Defined here and not in the header, so its callers, Process() and ProcessAdmitted(), have to
// stay in this file.
template <class TakeIn>
void CrossOver2Band::Split(unsigned numFrames, float* const* low, float* const* high,
                           float* const* highDirect, TakeIn takeIn) {
    if (numFrames == 0 || inputHistory_.GetNumChannels() == 0) return;
    const kivaccelerate::DenormalGuard guard;
    // The histories hold one maximum block, so a longer one is split in pieces.
    dsp::detail::ForEachPiece(numFrames, maxBlockSize_, [&](unsigned first, unsigned frames) {
        // Takes in the piece on every channel before any output is written, which is what lets an
        // output share memory with the input.
        takeIn(first, frames);
        for (unsigned c = 0; c < numChannels_; ++c) {
            SplitChannel(c, frames);
            const float* highBand = highHistory_.GetPointer()[c];
            // The newest frames lie behind the tail, the delayed ones at the start. With an output
            // latency of 100 and a piece of 64, highDirect gets frames 100 to 163 and high gets 0
            // to 63.
            if (highDirect) vec::Copy(frames, highBand + highHistory_.GetTailSize(), highDirect[c] + first);
            if (high) vec::Copy(frames, highBand, high[c] + first);
            vec::Copy(frames, lowHistory_.GetPointer()[c], low[c] + first);
        }
        // The bands were written through raw pointers, so their histories must be told of the new
        // frames before the shift. This waits for the last channel, as a history moves all its
        // channels at once.
        lowHistory_.AddTotal(frames);
        highHistory_.AddTotal(frames);
        for (auto* history : {&inputHistory_, &lowHistory_, &highHistory_})
            history->Shift(static_cast<int>(frames));
    });
}

void CrossOver2Band::SplitChannel(unsigned channel, unsigned numFrames) {
    const float* direct = inputHistory_.GetPointer()[channel];
    float* lowBand = lowHistory_.GetPointer()[channel] + lowHistory_.GetTailSize();
    float* highBand = highHistory_.GetPointer()[channel] + highHistory_.GetTailSize();
    dsp::detail::ProcessAdmitted(*filters_[channel], numFrames, direct + compensationDelay_, lowBand);
    // Uses the low band as it leaves the filter, before its output latency, because the direct
    // path is aligned with that.
    vec::Sub(numFrames, direct, lowBand, highBand);
}

void CrossOver2Band::LoadFilters(const double* coefficients) {
    // The state is kept so that a new cutoff in mid-signal does not restart the filters from
    // silence.
    for (const auto& filter : filters_) filter->SetCoefficients(coefficients, /*keepState=*/true);
}

void CrossOver2Band::SetDelay(DataTailT<float>& history, unsigned frames, bool clearHistory) const {
    history.SetTailMode(static_cast<int>(numChannels_), 0, static_cast<int>(maxBlockSize_),
                        static_cast<int>(frames), clearHistory);
    // Counts the whole tail as present, even when it is only silence, so that new frames belong
    // behind it from the first block on.
    history.SetTotal(frames);
}

double CrossOver2Band::RadiansPerSample(float hz) const {
    return dsp::detail::kRadiansPerCycle * hz / sampleRate_;
}

}  // namespace dsp::crossover

// A friend of the class, because it needs the private Split() and input history. It differs from
// Process() only in appending the input without a check.
void dsp::detail::ProcessAdmitted(crossover::CrossOver2Band& splitter, const float* const* input,
                                  unsigned numFrames, float* const* low, float* const* high,
                                  float* const* highDirect) {
    splitter.Split(numFrames, low, high, highDirect, [&](unsigned first, unsigned frames) {
        splitter.inputHistory_.Append(input, frames, static_cast<int>(first));
    });
}
