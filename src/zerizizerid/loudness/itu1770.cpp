/*
 * Measures gated loudness from weighted channel energies. Process() cuts its input into slices
 * that end no later than the next block boundary, WeightedEnergy() filters and sums the measured
 * channels of a slice, and the gating blocks turn those sums into powers. Powers above the
 * absolute gate are kept in a list, and GetLKFS() applies the relative gate to that list on each
 * call. Init() has to succeed once before any of this runs.
 */
#include <zerizizerid/loudness/itu1770.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/statistics.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <array>
#include <optional>

namespace dsp {
namespace {

// The offset below is already allowed for: this power is -69.309 dB, and -0.691 more makes -70.
constexpr double kAbsoluteGatePower = 1.1724653045822981e-07;  // -70 LKFS
constexpr double kRelativeGateRatio = 10;                      // 10 LU
constexpr double kLoudnessOffsetDb = -0.691;
constexpr float kNoReadingLkfs = -300;
constexpr float kSurroundWeight = 1.41f;

constexpr std::size_t kMaskedChannels = 64;
constexpr std::size_t kSliceFrames = 512;

float WeightOf(Itu1770::ChannelLabel label) {
    return label == Itu1770::kLeftSurround || label == Itu1770::kRightSurround ? kSurroundWeight : 1;
}

/// The mean of the powers from `gate` up; 0 if there is none.
double GatedMean(const std::vector<float>& powers, double gate) {
    double sum = 0;
    std::size_t count = 0;
    for (const float power : powers) {
        if (power < gate) continue;
        sum += power;
        ++count;
    }
    return count == 0 ? 0 : sum / static_cast<double>(count);
}

}  // namespace

Itu1770::Itu1770() = default;
Itu1770::Itu1770(const Itu1770& other) = default;
Itu1770& Itu1770::operator=(const Itu1770& other) = default;
Itu1770::~Itu1770() = default;

// Blocks are weighted in slices, so no storage depends on their length.
void Itu1770::Init(unsigned long long /*maxFrames*/, int sampleRate,
                   const std::vector<ChannelLabel>& labels) {
    // The check comes before any change, so a refused rate leaves the running measurement whole.
    if (!dsp::detail::FormatRange{}.HasRate(sampleRate)) return;
    const detail::KWeighting weighting(sampleRate);
    channels_.clear();
    // Each entry keeps its place in the label list, since skipped labels shift the entries: left,
    // low-frequency effects, right gives two entries with indices 0 and 2.
    for (std::size_t c = 0; c < labels.size(); ++c)
        if (labels[c] != kLowFrequencyEffects) channels_.push_back({c, WeightOf(labels[c]), weighting});
    silence_ = {};
    blocks_ = detail::GatingBlocks(sampleRate);
    blockPowers_.clear();
}

void Itu1770::Process(const float** in, unsigned long long frames) {
    if (!blocks_.IsUsable()) return;
    const kivaccelerate::DenormalGuard guard;
    for (std::size_t done = 0; done < frames;) {
        // A slice must fit the buffers in WeightedEnergy() and may not cross a boundary, which
        // Add() asserts. The distance to a boundary is at least 1, so the loop always advances.
        const auto slice = std::min<std::size_t>({frames - done, kSliceFrames, blocks_.FramesToBoundary()});
        const std::optional<double> power = blocks_.Add(WeightedEnergy(in, done, slice), slice);
        // Whatever is stored is above zero, so an empty list is the one case in which GetLKFS()
        // finds a mean of 0.
        if (power && *power > kAbsoluteGatePower) blockPowers_.push_back(static_cast<float>(*power));
        done += slice;
    }
}

float Itu1770::GetLKFS() const {
    // The inner mean sets the gate for the outer one. Powers of 0.001, 0.001 and 0.00001 average
    // 0.00067, so the gate is 0.000067, the last power drops out, and the mean of 0.001 reads
    // -30.69 LKFS.
    const double power = GatedMean(blockPowers_, GatedMean(blockPowers_, 0) / kRelativeGateRatio);
    return power == 0 ? kNoReadingLkfs : static_cast<float>(PowerToDb(power) + kLoudnessOffsetDb);
}

bool Itu1770::IsSilent(const ChannelState& channel) const {
    // The index is tested first, so the mask is not asked about a channel it has no bit for.
    return channel.index < kMaskedChannels && silence_.Test(channel.index);
}

double Itu1770::WeightedEnergy(const float** in, std::size_t offset, std::size_t frames) {
    std::array<float, kSliceFrames> first;
    std::array<float, kSliceFrames> second;
    double energy = 0;
    // Holds a channel that waits for a partner. Silent channels are passed over before pairing, so
    // five active channels make two pairs and one left over, whichever five they are.
    ChannelState* unpaired = nullptr;
    for (ChannelState& channel : channels_) {
        if (IsSilent(channel)) continue;
        if (!unpaired) {
            unpaired = &channel;
            continue;
        }
        // A bad sample counts as silence; the weighting may run in place on the copy.
        const float* firstIn = detail::AdmitIntoOutput({in[unpaired->index] + offset, frames}, first.data());
        const float* secondIn = detail::AdmitIntoOutput({in[channel.index] + offset, frames}, second.data());
        detail::KWeighting::ProcessPair(unpaired->weighting, firstIn, first.data(), channel.weighting,
                                        secondIn, second.data(), frames);
        // The channel weight scales the energy, not the samples, so 1.41 adds about 1.5 dB.
        energy += unpaired->weight * SquareSum(first.data(), frames);
        energy += channel.weight * SquareSum(second.data(), frames);
        unpaired = nullptr;
    }
    // With an odd number of active channels the last one is still waiting here, and is filtered
    // alone.
    if (unpaired) {
        unpaired->weighting.Process(
            detail::AdmitIntoOutput({in[unpaired->index] + offset, frames}, first.data()), first.data(),
            frames);
        energy += unpaired->weight * SquareSum(first.data(), frames);
    }
    return energy;
}

double Itu1770::SquareSum(const float* x, unsigned long long n) const {
    return kivaccelerate::utility::SumOfSquares(n, x);
}

}  // namespace dsp
