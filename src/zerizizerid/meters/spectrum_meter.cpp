/*
 * Gathers blocks of samples into mono frames, transforms each full frame and passes its magnitudes
 * to averager_, whose values GetBands() copies out. Changes of type, size, overlap, window,
 * averaging or rate go through UpdateState(), which refits the buffers and drops the part-filled
 * frame. Two flags link the reader to the frames: newData_ says that there is something to take,
 * and taken_ tells the next frame that the held peaks may fall.
 */
#include <zerizizerid/meters/spectrum_meter.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/format_range.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>

namespace dsp::spectrummeter {
namespace {

constexpr auto kFormats = dsp::detail::kMaskedFormats;

namespace vec = kivaccelerate::utility;

constexpr std::array kOverlapFractions{0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
constexpr double kFallDbPerSecond = 120;

float FractionOf(FFTOverlap overlap) {
    assert(overlap >= FFTOverlap::kNone && overlap <= FFTOverlap::k50Percent);
    return kOverlapFractions[static_cast<std::size_t>(overlap)];
}

template <class Choice>
bool IsNamed(Choice value, Choice first, Choice last) {
    return value >= first && value <= last;
}

bool IsNamed(AverageWindowSize average) {
    return IsNamed(average, AverageWindowSize::kNone, AverageWindowSize::kUnbounded);
}

bool IsNamed(FFTSize size) {
    return IsNamed(size, FFTSize::k512, FFTSize::k8192);
}

bool IsNamed(FFTOverlap overlap) {
    return IsNamed(overlap, FFTOverlap::kNone, FFTOverlap::k50Percent);
}

/// The hop that the sliding averages reckon with, which rounding can make a sample shorter than the real one.
std::size_t NominalHop(std::size_t points, FFTOverlap overlap) {
    // With 512 points and 10 % overlap this gives 460, while the real hop is 512 - 51 = 461.
    return static_cast<std::size_t>((1 - FractionOf(overlap)) * static_cast<float>(points));
}

}  // namespace

SpectrumMeterDSP::SpectrumMeterDSP(float sampleRate, int channels)
    : sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      channels_(kFormats.ChannelsOrNone(channels)) {
    frame_.reserve(detail::kMaxFramePoints);
    ordinary_.Reserve(1, detail::kMaxFramePoints);
    magnitudes_.reserve(detail::kMaxFramePoints / 2 + 1);
    // Rows times values come out nearly equal for all sizes, and rounding decides which is
    // largest, so each size is reserved for. At 48 kHz, 512 points need 469 rows of 257 values,
    // and 8192 points need 30 rows of 4097. Half overlap has the shortest hop and so the most
    // rows.
    for (std::size_t points = detail::kMinFramePoints; points <= detail::kMaxFramePoints; points *= 2)
        averager_.Reserve(points / 2 + 1, sampleRate_, NominalHop(points, FFTOverlap::k50Percent));
    UpdateState();
}

SpectrumMeterDSP::~SpectrumMeterDSP() = default;

// Takes any value: whatever is not kLinear is handled as a band spectrum.
void SpectrumMeterDSP::SetSpectrumType(SpectrumType type) {
    type_ = type;
    UpdateState();
}

void SpectrumMeterDSP::SetAverageWindow(AverageWindowSize averageWindow) {
    if (!IsNamed(averageWindow)) return;
    averageWindow_ = averageWindow;
    UpdateState();
}

void SpectrumMeterDSP::SetFFTSize(FFTSize size) {
    if (!IsNamed(size)) return;
    fftSize_ = size;
    UpdateState();
}

void SpectrumMeterDSP::SetFFTOverlap(FFTOverlap overlap) {
    if (!IsNamed(overlap)) return;
    overlap_ = overlap;
    UpdateState();
}

void SpectrumMeterDSP::SetFFTWindow(FFTWindow window) {
    window_ = window;
    UpdateState();
}

void SpectrumMeterDSP::SetParams(SpectrumType type, AverageWindowSize averageWindow, FFTSize size,
                                 FFTOverlap overlap, FFTWindow window) {
    // All checks come before the first assignment, so a refusal cannot leave a mixture of old and
    // new settings.
    if (!IsNamed(averageWindow) || !IsNamed(size) || !IsNamed(overlap)) return;
    type_ = type;
    averageWindow_ = averageWindow;
    fftSize_ = size;
    overlap_ = overlap;
    window_ = window;
    UpdateState();
}

void SpectrumMeterDSP::SetSampleRate(float sampleRate) {
    if (!kFormats.HasRate(sampleRate) || sampleRate == sampleRate_) return;
    sampleRate_ = sampleRate;
    UpdateState();
}

void SpectrumMeterDSP::SetChannelCount(int channels) {
    // Frames are mono, so no buffer depends on the count and a part-filled frame can simply go on.
    if (!kFormats.TooManyChannels(channels)) channels_ = std::max(channels, 0);
}

unsigned SpectrumMeterDSP::GetFFTBlockSize(FFTSize size) {
    assert(size >= FFTSize::k512 && size <= FFTSize::k8192);
    return detail::kMinFramePoints << static_cast<int>(size);
}

unsigned SpectrumMeterDSP::GetNumThirdOctaveBands() {
    return static_cast<unsigned>(detail::kThirdOctaveEdgesHz.size());
}

float SpectrumMeterDSP::GetThirdOctaveBand(unsigned i) {
    assert(i < GetNumThirdOctaveBands());
    return detail::kThirdOctaveEdgesHz[i];
}

unsigned SpectrumMeterDSP::GetNumCriticalBands() {
    return static_cast<unsigned>(detail::kCriticalEdgesHz.size());
}

float SpectrumMeterDSP::GetCriticalBand(unsigned i) {
    assert(i < GetNumCriticalBands());
    return detail::kCriticalEdgesHz[i];
}

void SpectrumMeterDSP::Process(const float* const* in, int frames,
                               kivcore::utility::Flags<unsigned long long> silence) {
    const kivaccelerate::DenormalGuard guard;
    for (std::size_t done = 0; std::cmp_less(done, frames);) {
        // Takes what the frame still lacks or what the block still has, whichever is less. With
        // 4096 points and half overlap, a first block of 5000 samples fills one frame, carries
        // 2048 samples over and adds the other 904, which leaves fill_ at 2952. The overlap is at
        // most half a frame, so there is always room and the loop advances.
        const std::size_t count = std::min(frame_.size() - fill_, static_cast<std::size_t>(frames) - done);
        MixIntoFrame(in, done, count, silence);
        done += count;
        fill_ += count;
        if (fill_ < frame_.size()) break;

        TransformBuffer();
        // Has to follow the transform, since it overwrites the start of the frame.
        vec::Move(overlapSamples_, frame_.data() + frame_.size() - overlapSamples_, frame_.data());
        fill_ = overlapSamples_;
    }
}

bool SpectrumMeterDSP::GetBands(float* out, unsigned& count, SpectrumType& type, bool peek) {
    type = type_;
    count = 0;
    if (!newData_ && !peek) return false;

    const std::span values = averager_.Values();
    count = static_cast<unsigned>(values.size());
    std::ranges::copy(values, out);
    if (!peek) {
        newData_ = false;
        taken_ = true;
    }
    return true;
}

// Neither fill_ nor newData_ changes. If the values had already been taken, the zeros can be seen
// only by peeking until the next frame is done.
void SpectrumMeterDSP::Reset() {
    vec::Zero(frame_.size(), frame_.data());
    averager_.Silence();
}

void SpectrumMeterDSP::ResetAverages() {
    averager_.Restart();
}

// The order matters: the overlap is a share of the new frame size, and the averager needs both
// that size and the new length of magnitudes_. Setting newData_ lets the host fetch the zeroed
// values at once, before a frame has filled.
void SpectrumMeterDSP::UpdateState() {
    UpdateFFTBuffers();
    UpdateOverlappedSamples();
    UpdateRunningAverageBuffers();
    newData_ = true;
}

void SpectrumMeterDSP::UpdateFFTBuffers() {
    const bool linear = type_ == SpectrumType::kLinear;
    const std::size_t points = linear ? GetFFTBlockSize() : detail::kMaxFramePoints;
    frame_.resize(points);
    fill_ = 0;
    transform_.Configure(points, window_);
    // Comes before the resize below, which asks for the band count of the new type.
    if (!linear) bands_.Configure(type_, sampleRate_, points);
    magnitudes_.resize(linear ? points / 2 + 1 : bands_.BandCount());
}

void SpectrumMeterDSP::UpdateOverlappedSamples() {
    overlapSamples_ = static_cast<std::size_t>(FractionOf(overlap_) * static_cast<float>(frame_.size()));
}

void SpectrumMeterDSP::UpdateRunningAverageBuffers() {
    averager_.Configure(averageWindow_, magnitudes_.size(), sampleRate_, NominalHop(frame_.size(), overlap_));
}

void SpectrumMeterDSP::MixIntoFrame(const float* const* in, std::size_t offset, std::size_t count,
                                    kivcore::utility::ChannelFlags silence) {
    float* mix = frame_.data() + fill_;
    // Channels are added onto this, so a block with no channels, or with all of them silent, still
    // fills the frame with zeros and keeps its timing.
    vec::Zero(count, mix);
    for (int c = 0; c < channels_; ++c) {
        // Tested before in[c] is used, so a silent channel's pointer is not touched.
        if (silence.Test(c)) continue;
        const float* channel = ordinary_.Admit({in[c] + offset, count}).data();
        if (flipChannelPhase_ && c % 2 == 1)
            vec::Sub(count, mix, channel, mix);
        else
            vec::Add_InPlace(count, channel, mix);
    }
    // Silent channels count in the divisor too: a sample of 1 in one of two channels gives 0.5
    // whether the other is flagged silent or holds zeros.
    if (channels_ > 1) vec::MulConstant_InPlace(count, mix, 1 / static_cast<float>(channels_));
}

void SpectrumMeterDSP::TransformBuffer() {
    // Peaks fall before the new frame is added, so its own peaks enter at full height. They fall
    // once per frame at most, however often the values were taken: a hop of 2048 at 48 kHz lasts
    // 42.7 ms and costs 5.12 dB.
    if (std::exchange(taken_, false)) {
        const double hopSeconds = static_cast<double>(frame_.size() - overlapSamples_) / sampleRate_;
        averager_.LowerPeaks(static_cast<float>(DbToGain(-kFallDbPerSecond * hopSeconds)));
    }
    const std::span bins = transform_.Process(frame_.data());
    if (type_ == SpectrumType::kLinear)
        ProcessLinear(bins);
    else
        bands_.ProcessBand(bins, magnitudes_);
    averager_.Add(magnitudes_);
    newData_ = true;
}

void SpectrumMeterDSP::ProcessLinear(std::span<const kivaccelerate::Complex_Float> bins) {
    // The 2 makes up for the half of a sine that lies in the mirrored bins, which are not among
    // these. DC has no mirror image, which is why it reads double.
    const float scale = 2 * transform_.WindowGain() / static_cast<float>(frame_.size());
    vec::Magnitude(bins.size(), bins.data(), magnitudes_.data());
    vec::MulConstant_InPlace(bins.size(), magnitudes_.data(), scale);
}

}  // namespace dsp::spectrummeter
