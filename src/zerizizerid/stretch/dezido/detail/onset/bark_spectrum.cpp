/*
 * Analyze() cuts the input into windows and has function_ append one frame to frames_ for each;
 * PickOnsets() then lets picker_ work on those frames. The searches turn sample positions into
 * frame numbers with NearestFrame(), read the lists in frames_, and turn a frame that they find
 * back with PositionOf().
 */
#include <zerizizerid/stretch/dezido/detail/onset/bark_spectrum.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/statistics.h>
#include <zerizizerid/utils/power_of_two.h>

#include <algorithm>

namespace dsp::stretch::dezido {
namespace {

constexpr float kFrameSeconds = 0.008f;
constexpr int kSmallestFftSize = 16;
constexpr float kKeptSeconds = 2;
constexpr float kReservedSeconds = 3;
constexpr float kSpareSamples = 16384;

/// Leaves room to add two such values, and is beyond any stream.
std::int64_t Bounded(std::int64_t samples) {
    constexpr std::int64_t kLimit = std::int64_t{1} << 61;
    return std::clamp(samples, -kLimit, kLimit);
}

}  // namespace

void BarkSpectrum::Init(unsigned numChannels, float sampleRate, float sensitivity) {
    sampleRate_ = sampleRate;
    sensitivity_ = sensitivity;
    // At 44100 Hz, 8 ms are 353 samples, which gives a frame of 512 and a hop of 128.
    fftSize_ = std::max(NextPowerOfTwo(RoundToInt32(kFrameSeconds * sampleRate)), kSmallestFftSize);
    // With fftSize_ - hop zeros in front, one hop of input completes the first window. Its centre
    // then lies one hop before the stream, which is what GetCentreOffset() states; change the two
    // together.
    input_.Init(numChannels, fftSize_, GetHopSize(), fftSize_ - GetHopSize());
    function_.Init(sampleRate, fftSize_);
    picker_.Init(sampleRate, GetHopSize());
    // Reserves a second more than Analyze() keeps, so that a block can add its frames without
    // reallocating: 1162 values at 44100 Hz, against 817 kept.
    frames_.Init(static_cast<std::size_t>(FramesToHold(kReservedSeconds)) + 1);
}

std::int64_t BarkSpectrum::FramesToHold(float seconds) const {
    return static_cast<std::int64_t>((seconds * sampleRate_ + kSpareSamples) /
                                     static_cast<float>(GetHopSize()));
}

void BarkSpectrum::Analyze(const float* const* input, unsigned frames, unsigned offset) {
    const kivaccelerate::DenormalGuard guard;
    frames_.DropBefore(frames_.detection.End() - FramesToHold(kKeptSeconds));
    // Written as a negation so that NaN is turned away too.
    if (!(sensitivity_ > 0)) return;
    input_.Push(input, frames, offset,
                [this](std::span<const float> window) { function_.AddFrame(window, frames_); });
}

void BarkSpectrum::PickOnsets() {
    const kivaccelerate::DenormalGuard guard;
    picker_.Pick(frames_, 1 / sensitivity_);
}

std::int64_t BarkSpectrum::FindStrongestOnset(std::int64_t position, std::int64_t length) const {
    const std::int64_t end = Bounded(position) + Bounded(length);
    // The index found below counts from this frame, so it must be one that is held; otherwise
    // Between() would start later than `first` and the result would be shifted.
    const std::int64_t first = std::max(NearestFrame(position), frames_.strengths.First());
    const std::span<const float> strengths = frames_.strengths.Between(first, NearestFrame(end));

    float strongest = 0;
    const std::size_t index =
        kivaccelerate::utility::MaxIndex(strengths.size(), strengths.data(), &strongest);
    if (!(strongest > 0)) return kNoOnset;
    const std::int64_t found = PositionOf(first + static_cast<std::int64_t>(index));
    // Rounding to frames can pick a centre just outside the range. With a hop of 128, position 140
    // gives frame 2, whose centre at 128 is refused.
    return position <= found && found < end ? found : kNoOnset;
}

std::int64_t BarkSpectrum::FindNearestOnset(std::int64_t position, bool skipCentre, float sensitivity,
                                            Direction direction, unsigned maxFrames) const {
    const FrameList& strengths = frames_.strengths;
    const float threshold = 1 / sensitivity;
    const auto isOnset = [&](std::int64_t frame) {
        return strengths.Holds(frame) && strengths[frame] > threshold;
    };

    const std::int64_t centre = NearestFrame(position);
    // Capping at the number of held frames keeps the loop short even for a huge maxFrames.
    const std::int64_t limit = std::min<std::int64_t>(maxFrames, strengths.Size());
    for (std::int64_t distance = skipCentre ? 1 : 0; distance < limit; ++distance) {
        if (direction != Direction::kBackward && isOnset(centre + distance))
            return PositionOf(centre + distance);
        if (direction != Direction::kForward && isOnset(centre - distance))
            return PositionOf(centre - distance);
    }
    return kNoOnset;
}

float BarkSpectrum::GetDetectionRms(std::int64_t position, int length) const {
    const std::int64_t centre = NearestFrame(position);
    // The division truncates: 300 samples at a hop of 128 reach 2 frames to either side, so up to
    // 5 values count. Near the ends fewer are held, and the mean is taken over those.
    const int reach = length / GetHopSize();
    const std::span<const float> values = frames_.detectionCopy.Between(centre - reach, centre + reach);
    if (values.empty()) return 0;
    const float energy = kivaccelerate::utility::DotProduct(values.size(), values.data(), values.data());
    return std::sqrt(energy / static_cast<float>(values.size()));
}

bool BarkSpectrum::SetOnsetStrength(std::int64_t frame, float strength) {
    FrameList& strengths = frames_.strengths;
    if (frame < strengths.First()) return false;
    // Frames skipped on the way are filled with 0, which reads as no onset.
    if (frame >= strengths.End()) strengths.SetEnd(frame + 1);
    strengths[frame] = strength;
    return true;
}

std::int64_t BarkSpectrum::NearestFrame(std::int64_t position) const {
    // Adding half a hop makes the division round. With a hop of 128, position 0 gives (0 + 128 +
    // 64) / 128 = 1, and the centre of frame 1 is indeed 0. Bounding comes first so that the
    // additions cannot overflow.
    return (Bounded(position) - GetCentreOffset() + GetHopSize() / 2) / GetHopSize();
}

}  // namespace dsp::stretch::dezido
