/*
 * Splits audio with linear-phase filters, one convolver for each band except the last. The last
 * band is the delayed input minus the sum of the others, so the bands add up to the delayed input
 * whatever the filters are. Configure designs the filters and sizes the input history to their
 * delay, and ProcessBlock keeps that history in step with the convolvers. ProcessBuffer runs a
 * whole recording through ProcessBlock and removes the delay.
 */
#include <zerizizerid/crossover/internal/convolution_crossover.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/copy.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/crossover/detail/log_bands.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cstdint>

namespace dsp::crossover {
namespace {

namespace vec = kivaccelerate::utility;

constexpr int kMaxFirLength = 1'000'000;
constexpr unsigned kPreparedDesignSize = 1024;
constexpr float kLowestCutoffHz = 0.001f;

/// A brick wall that lies below even the bin of 0 Hz.
constexpr detail::Transition kBelowDc{-20, -20};

detail::LogBand BandShape(std::span<const float> cutoffsHz, std::size_t band, float sampleRate,
                          float sharpness) {
    // A sharpness of 0.25 gives a width of 0.75, and 1 or more gives brick walls.
    detail::LogBand shape = detail::MakeLogBand(cutoffsHz, band, sampleRate, 1 - std::min(sharpness, 1.0f));
    // At the lowest cutoff, band 0 becomes silent even at 0 Hz, and band 1 takes over that bin.
    // Both edges have to move together, or the bin would be counted twice or not at all.
    if (cutoffsHz.front() <= kLowestCutoffHz) {
        if (band == 0) shape.fall = kBelowDc;
        if (band == 1) shape.rise = kBelowDc;
    }
    return shape;
}

}  // namespace

Crossover::Crossover() : fir_({kPreparedDesignSize}, {}) {}

Crossover::~Crossover() = default;

void Crossover::SetMode(int numChannels, int sampleRate, int maxBlockSize) {
    if (!dsp::detail::FormatRange{}.Has(numChannels, sampleRate, maxBlockSize)) return;
    AudioProcessor::SetMode(numChannels, sampleRate, maxBlockSize);
    for (auto& convolver : convolvers_) convolver.SetMode(numChannels, sampleRate, maxBlockSize);
    // This comes last because the history's length depends on the new format and on the delay that
    // the convolvers report.
    ClearInputHistory();
    bandPointers_.resize(static_cast<std::size_t>(numChannels));
}

void Crossover::Reset() {
    for (auto& convolver : convolvers_) convolver.Reset();
    inputHistory_.Reset();
}

void Crossover::Configure(int numBands, int firLength, const float* cutoffs, float sampleRate,
                          float sharpness, float kaiserBeta) {
    if (firLength > kMaxFirLength || (numBands > 1 && firLength < 2)) return;
    // Four bands need three filters and three cutoffs. One band, or none, needs no filter, and
    // then `firLength` is not used.
    const auto numFilters = static_cast<std::size_t>(std::max(numBands, 1) - 1);
    if (numFilters != convolvers_.size()) BuildConvolvers(numFilters);

    std::vector<float> cutoffsHz(cutoffs, cutoffs + numFilters);
    // The band shapes take the logarithm of the cutoffs, so zero and negative values are raised
    // first. The copy keeps the caller's array unchanged.
    vec::Threshold_LT_InPlace(numFilters, cutoffsHz.data(), kLowestCutoffHz);
    for (std::size_t band = 0; band < numFilters; ++band) {
        std::vector<float> magnitudes(static_cast<std::size_t>(firLength / 2 + 1));
        BandShape(cutoffsHz, band, sampleRate, sharpness).Sample(sampleRate, firLength, magnitudes);
        std::vector<float> taps(static_cast<std::size_t>(firLength));
        fir_.DesignFIR(magnitudes.data(), static_cast<unsigned>(firLength), kaiserBeta, taps.data(), nullptr,
                       0);

        auto& convolver = convolvers_[band];
        // Before SetMode there is no format to pass on, and SetMode hands it to the convolvers
        // later.
        if (GetNumChannels() != 0)
            convolver.SetMode(GetNumChannels(), RoundHalfAway(sampleRate), GetMaxBlockSize());
        const float* response = taps.data();
        convolver.SetTaps(&response, firLength, 1);
    }

    // While the delay stays the same, the history is kept, so new cutoffs don't interrupt the
    // delayed input.
    if (FilterDelay() != static_cast<int>(inputHistory_.GetTailSize())) ClearInputHistory();
    SetSystemDelay(FilterDelay());
}

// The bands of a channel are written one after another, so each output channel must have room for
// NumBands() * numFrames samples. That also holds for the input buffers when `output` is null,
// since they then receive the bands.
void Crossover::ProcessBlock(const float* const* input, int numFrames, float* const* output) {
    if (numFrames < 1) return;
    if (output == nullptr) output = const_cast<float* const*>(input);
    AudioProcessor::Process(input, numFrames, output);
    // A block beyond the longest maximum is refused.
    if (numFrames > GetMaxBlockSize()) return;

    const kivaccelerate::DenormalGuard guard;
    // The bands are made from the history's copy, so that is where a bad sample becomes silence.
    dsp::detail::AppendAdmitted(inputHistory_, input, static_cast<unsigned>(numFrames), 0);
    ConvolveBands(numFrames, output);
    for (int c = 0; c < GetNumChannels(); ++c)
        WriteLastBand(static_cast<std::size_t>(numFrames), inputHistory_.GetPointer()[c], output[c]);
    // The shift has to wait until the last band is written, because WriteLastBand reads the
    // delayed input from the start of the history.
    inputHistory_.Shift(numFrames);
}

void Crossover::ProcessBuffer(const float* const* input, int numFrames, DataTail* bandOutputs) {
    const int blockSize = GetMaxBlockSize();
    if (blockSize < 1) return;
    DataTail block(GetNumChannels(), blockSize);
    DataTail bands(GetNumChannels(), static_cast<int>(NumBands()) * blockSize);

    // The sums below are made in 64 bits, so a length near the limit of int does not overflow when
    // the delay is added.
    const std::int64_t delay = GetSystemDelay();
    // The loop runs on past the input by the delay, and those extra blocks push the end of the
    // signal out of the filters.
    for (std::int64_t start = 0; start < numFrames + delay; start += blockSize) {
        block.Reset();
        if (start < numFrames) {
            const auto available = std::min<std::int64_t>(blockSize, numFrames - start);
            block.Append(input, static_cast<unsigned>(available), static_cast<int>(start));
        }
        ProcessBlock(block.GetPointer(), blockSize, bands.GetPointer());

        // The first `delay` frames of output are dropped. With blocks of 512, a delay of 700 and
        // 1000 frames, the first block gives nothing, the second gives 324 frames from its offset
        // 188, and the next two give 512 and 164.
        const std::int64_t first = std::max(start, delay);
        const std::int64_t end = std::min(start + blockSize, numFrames + delay);
        if (first >= end) continue;
        for (std::size_t b = 0; b < NumBands(); ++b) {
            for (int c = 0; c < GetNumChannels(); ++c) {
                const float* band = bands.GetPointer()[c] + b * static_cast<std::size_t>(blockSize);
                vec::Copy(static_cast<std::size_t>(end - first), band + (first - start),
                          bandOutputs[b].GetPointer()[c] + (first - delay));
            }
        }
    }
}

int Crossover::FilterDelay() const {
    if (convolvers_.empty()) return 0;
    // A linear-phase filter of 511 taps delays by 255 frames, to which the convolver adds its own
    // latency. The first convolver can speak for the rest because Configure gives them the same
    // length.
    return (convolvers_.front().GetNumTaps() - 1) / 2 + convolvers_.front().GetSystemDelay();
}

void Crossover::BuildConvolvers(std::size_t count) {
    convolvers_ = std::vector<convolution::PartitionConvolution>(count);
    for (auto& convolver : convolvers_) {
        convolver.SetPartitionEnabled(partitionedConvolution_);
        convolver.SetNestingEnabled(partitionedConvolution_);
        // The other convolvers are given the address of the first one, so the vector must not be
        // reallocated once they are linked. ConvolveBands also runs the first one before its
        // partners.
        if (&convolver == &convolvers_.front())
            convolver.SetStoreInputSpectra(true);
        else
            convolver.SetPartner(&convolvers_.front());
    }
}

void Crossover::ClearInputHistory() {
    inputHistory_.SetTailMode(GetNumChannels(), GetSamplingRate(), GetMaxBlockSize(), FilterDelay(), true);
}

void Crossover::ConvolveBands(int numFrames, float* const* output) {
    // The history's copy of the block outlives band 0 being written over the caller's input.
    const float* const* block = inputHistory_.MakeOffsetPointer(inputHistory_.GetTailSize());
    // The loop moves these pointers from band to band, so it works on a copy and leaves the
    // caller's array alone.
    std::copy_n(output, bandPointers_.size(), bandPointers_.begin());
    for (auto& convolver : convolvers_) {
        dsp::detail::ProcessAdmitted(convolver, block, numFrames, bandPointers_.data());
        for (float*& channel : bandPointers_) channel += numFrames;
    }
}

void Crossover::WriteLastBand(std::size_t numFrames, const float* delayedInput, float* bands) const {
    // With three bands of 256 frames, the filtered bands start at 0 and 256, and the last one at
    // 512.
    float* last = bands + convolvers_.size() * numFrames;
    vec::Zero(numFrames, last);
    for (const float* band = bands; band != last; band += numFrames) vec::Add_InPlace(numFrames, band, last);
    // The last band's own block holds the sum until now. A delayed sample of 1.0 with filtered
    // bands of 0.3 and 0.5 leaves 0.2. Without convolvers the sum is silence, and the band equals
    // the input.
    vec::Sub(numFrames, delayedInput, last, last);
}

}  // namespace dsp::crossover
