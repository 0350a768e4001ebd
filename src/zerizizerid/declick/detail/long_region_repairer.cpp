/*
 * Lowers the spectrum of damaged audio to what its surroundings suggest. The magnitudes of the
 * frames before and after the region give each bin a line to stay under; the frame then moves one
 * sample at a time, and each position yields one output sample, the centre of its limited spectrum
 * transformed back. Input comes from a copy in double precision, and the results wait in a buffer
 * of their own, so no repaired sample feeds a later frame. The ends are cross-faded before the
 * block is written.
 */
#include <kivaccelerate/utility.h>
#include <zerizizerid/declick/detail/engine_scale.h>
#include <zerizizerid/declick/detail/long_region_repairer.h>
#include <zerizizerid/utils/power_of_two.h>

#include <algorithm>
#include <cassert>

namespace dsp::declick {
namespace {

namespace vec = kivaccelerate::utility;

constexpr int kMaxBins = LongRegionRepairer::kMaxFrameSize / 2 + 1;
constexpr double kNegligibleMagnitude = 1e-10;

/// Fades from `original` into `repaired` along `rise`, and back again at the far end.
void CrossFadeEnds(std::span<float> repaired, const float* original, std::span<const double> rise) {
    const auto blend = [&](std::size_t i, double share) {
        repaired[i] = static_cast<float>(share * repaired[i] + (1 - share) * original[i]);
    };
    for (std::size_t i = 0; i < rise.size(); ++i) blend(i, rise[i]);
    for (std::size_t i = 0; i < rise.size(); ++i) blend(repaired.size() - 1 - i, rise[i]);
}

}  // namespace

LongRegionRepairer::LongRegionRepairer()
    : source_(kMaxRegionLength + 2 * kMaxFrameSize),
      envelope_(kMaxBins),
      envelopeStep_(kMaxBins),
      gains_(kMaxBins),
      alternatingSigns_(kMaxBins),
      repaired_(kMaxRegionLength + kMaxFrameSize) {
    for (int size = kMinFrameSize; size <= kMaxFrameSize; size *= 2) transforms_.emplace_back(size);
    for (int bin = 0; bin < kMaxBins; ++bin) alternatingSigns_[bin] = bin % 2 == 0 ? 1 : -1;
}

bool LongRegionRepairer::RepairLongRegion(std::span<float> block, Run region, int frameSize) {
    if (!IsPowerOfTwo(frameSize) || frameSize < kMinFrameSize || frameSize > kMaxFrameSize) return false;
    assert(region.Length() <= kMaxRegionLength);
    // Sizes double from 16, so a frame of 64 gives FloorLog2(4) = 2, the third transform.
    HannTransform& transform = transforms_[FloorLog2(frameSize / kMinFrameSize)];

    const std::span context = block.subspan(region.start - frameSize, region.Length() + 2 * frameSize);
    vec::Convert(context.size(), context.data(), source_.data());
    vec::MulConstant_InPlace(context.size(), source_.data(), double{kFromEngineScale});
    const int distance = region.Length() + frameSize;
    DrawEnvelope(transform, distance);

    // A region shorter than the frame says little about the lowest bin.
    const int firstLimitedBin = region.Length() > frameSize ? 1 : 2;
    // For a region of 100 and a frame of 64 this is 162 samples: the region and 31 on each side,
    // half a frame less one.
    const std::span repaired = std::span{repaired_}.first(distance - 2);
    for (std::size_t i = 0; i < repaired.size(); ++i) {
        // Steps first, because the frame at offset 0 has already served as the start of the line.
        vec::Add_InPlace(transform.Bins(), envelopeStep_.data(), envelope_.data());
        transform.Analyze(&source_[i + 1]);
        repaired[i] = LimitedCentreSample(transform, firstLimitedBin);
    }

    float* firstCentre = &context[frameSize / 2 + 1];
    // Must come before the copy, while the block still holds the original samples to fade from.
    CrossFadeEnds(repaired, firstCentre, transform.Window().first(frameSize / 2));
    std::ranges::copy(repaired, firstCentre);
    return true;
}

void LongRegionRepairer::DrawEnvelope(HannTransform& transform, int distance) {
    transform.Analyze(source_.data());
    std::copy_n(transform.Magnitudes(), transform.Bins(), envelope_.begin());
    transform.Analyze(&source_[distance]);
    for (int bin = 0; bin < transform.Bins(); ++bin)
        envelopeStep_[bin] = (transform.Magnitudes()[bin] - envelope_[bin]) / distance;
}

// The centre of an inverse transform is the alternating sum of the real parts, where every bin but the
// first and the last also stands for its mirror image.
float LongRegionRepairer::LimitedCentreSample(const HannTransform& transform, int firstLimitedBin) {
    const int bins = transform.Bins();
    const double* magnitudes = transform.Magnitudes();
    double* gains = gains_.data();
    vec::Div(bins, envelope_.data(), magnitudes, gains);
    // Bins are lowered but never raised: an envelope of 2 over a magnitude of 8 gives 0.25, while
    // 8 over 2 is cut from 4 to 1.
    vec::Threshold_GT_InPlace(bins, gains, 1.0);
    // A magnitude near zero makes the quotient huge or undefined, so such bins are passed as they
    // are.
    if (vec::Min(bins, magnitudes) <= kNegligibleMagnitude) {
        for (int bin = 0; bin < bins; ++bin)
            if (magnitudes[bin] <= kNegligibleMagnitude) gains[bin] = 1;
    }
    std::fill_n(gains, firstLimitedBin, 1.0);

    const double* real = transform.Real();
    // Taken before the signs go into the gains; the first and last bins both have even numbers, so
    // their sign is positive.
    const double unmirrored = real[0] + gains[bins - 1] * real[bins - 1];
    vec::Mul_InPlace(bins, alternatingSigns_.data(), gains);
    const double sum = 2 * vec::DotProduct(bins, gains, real) - unmirrored;
    return static_cast<float>(sum / transform.Size() * kToEngineScale);
}

}  // namespace dsp::declick
