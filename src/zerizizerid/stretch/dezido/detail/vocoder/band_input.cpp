/*
 * Splits audio into crossover bands and hands out runs of it by input position, band by band or as
 * their sum. A stream takes InitStream() and then Append(), which filters each block and writes it
 * to rings, while available_ counts the end of what can be read, starting below zero by the filter
 * delay. A whole signal goes through Split() in one piece. With a single band there is no separate
 * sum, and the band itself is read in its place.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/band_input.h>

#include <kivaccelerate/arithmetic.h>
#include <zerizizerid/stretch/dezido/detail/analysis_helpers.h>

#include <algorithm>
#include <array>
#include <cassert>

namespace dsp::stretch::dezido {
namespace {

namespace vec = kivaccelerate::utility;

constexpr std::array<float, FrameGeometry::kNumBands - 1> kCutoffsHz{150, 800, 4500};
constexpr int kFilterLength = 2048;
constexpr float kSharpness = 0.1f;
constexpr float kKaiserBeta = 9;
constexpr float kLargestSample = 1e12f;

int BandCount(const FrameGeometry& geometry) {
    return geometry.IsSingleBand() ? 1 : FrameGeometry::kNumBands;
}

const float* ReadWrapped(std::span<const float> ring, std::int64_t position, std::span<float> scratch) {
    // The ring must not be empty. In a ring of 10, four samples from position 8 take 8 and 9 in a
    // first run, then 0 and 1 in a second; the copy is needed only when the run crosses the end.
    std::size_t index = PositiveModulo(position, static_cast<unsigned>(ring.size()));
    if (index + scratch.size() <= ring.size()) return &ring[index];
    for (std::span<float> rest = scratch; !rest.empty(); index = 0) {
        const std::size_t run = std::min(rest.size(), ring.size() - index);
        vec::Copy(run, &ring[index], rest.data());
        rest = rest.subspan(run);
    }
    return scratch.data();
}

const float* ReadClamped(std::span<const float> signal, std::int64_t position, std::span<float> scratch) {
    if (position >= 0 && position + std::ssize(scratch) <= std::ssize(signal))
        return signal.data() + position;
    // With five samples in the signal, four from position 3 are samples 3, 4, 4, 4. The signal
    // needs at least one sample, or the clamp would have no valid range; the constructor of
    // BandSignals sees to that.
    for (float& sample : scratch)
        sample = signal[std::clamp<std::int64_t>(position++, 0, std::ssize(signal) - 1)];
    return scratch.data();
}

}  // namespace

BandSignals::BandSignals(const FrameGeometry& geometry, Extent extent, int capacity)
    : extent_(extent), bands_(BandCount(geometry), DataTail(geometry.numChannels, std::max(capacity, 1))) {
    // The copy gives the sum the shape of a band. Split() adds onto it, so it has to be taken
    // before a band is filled.
    if (bands_.size() > 1) sum_ = bands_.front();
}

const float* BandSignals::ReadBand(int band, int channel, std::int64_t position,
                                   std::span<float> scratch) const {
    return Read(bands_[band].GetChannel(channel), position, scratch);
}

const float* BandSignals::ReadSum(int channel, std::int64_t position, std::span<float> scratch) const {
    return Read(Sum().GetChannel(channel), position, scratch);
}

const float* BandSignals::ReadSumWrapped(int channel, std::int64_t position, std::span<float> scratch) const {
    return ReadWrapped(Sum().GetChannel(channel), position, scratch);
}

const float* BandSignals::Read(std::span<const float> signal, std::int64_t position,
                               std::span<float> scratch) const {
    return extent_ == Extent::kRing ? ReadWrapped(signal, position, scratch)
                                    : ReadClamped(signal, position, scratch);
}

void BandInput::InitStream(const FrameGeometry& geometry, int maxBlockSize) {
    // This has to come first, since GetDelay() below asks the configured crossover.
    InitCrossover(geometry, maxBlockSize, false);
    block_.SetMode(geometry.numChannels, geometry.sampleRate, BandCount(geometry) * maxBlockSize);

    // Writing starts the delay short of the end, so that a position's index is that position modulo the size.
    const int capacity = maxBlockSize + geometry.sampleRate;
    signals_ = BandSignals(geometry, BandSignals::Extent::kRing, capacity);
    // With a capacity of 44612 and a delay of 1000, the first sample goes to index 43612, which is
    // position -1000 modulo the capacity.
    for (DataTail& band : signals_.bands_) band.SetTotal(capacity - GetDelay());
    if (!geometry.IsSingleBand()) signals_.sum_.SetTotal(capacity - GetDelay());
}

void BandInput::InitWhole(const FrameGeometry& geometry, int maxBlockSize, const float* const* input,
                          int length) {
    InitCrossover(geometry, maxBlockSize, true);
    signals_ = Split(input, length);
}

void BandInput::InitCrossover(const FrameGeometry& geometry, int maxBlockSize, bool partitioned) {
    geometry_ = geometry;
    crossover_.SetPartitionedConvolution(partitioned);
    crossover_.SetMode(geometry.numChannels, geometry.sampleRate, maxBlockSize);
    crossover_.Configure(BandCount(geometry), kFilterLength, kCutoffsHz.data(), geometry.Rate(), kSharpness,
                         kKaiserBeta);
    available_ = -GetDelay();
}

void BandInput::Append(const float* const* input, int frames) {
    assert(signals_.extent_ == BandSignals::Extent::kRing && frames <= crossover_.GetMaxBlockSize());
    if (frames < 1) return;
    float* const* const block = block_.GetPointer();
    for (int c = 0; c < geometry_.numChannels; ++c)
        vec::Trim(frames, input[c], block[c], -kLargestSample, kLargestSample);
    available_ += frames;

    // The crossover works in place: the input at the start of each row becomes the bands, end to
    // end. They are `frames` apart and not a full block, so with 256 frames band 2 starts at
    // sample 512.
    if (!geometry_.IsSingleBand()) crossover_.ProcessBlock(block, frames, block);
    for (int band = 0; band < signals_.GetNumBands(); ++band)
        signals_.bands_[band].AppendCircular(block, frames, band * frames);
    if (geometry_.IsSingleBand()) return;

    // Adds the other bands onto band 0 within block_, which destroys band 0 there, so the bands
    // must be in their rings by now.
    for (int c = 0; c < geometry_.numChannels; ++c)
        for (int band = 1; band < signals_.GetNumBands(); ++band)
            vec::Add_InPlace(frames, block[c] + band * frames, block[c]);
    signals_.sum_.AppendCircular(block, frames, 0);
}

BandSignals BandInput::Split(const float* const* input, int length) {
    BandSignals whole(geometry_, BandSignals::Extent::kWhole, length);
    crossover_.ProcessBuffer(input, length, whole.bands_.data());
    // Clears the filter state, so that the next signal starts afresh. It would clear that of a
    // running stream as well.
    crossover_.Reset();
    if (geometry_.IsSingleBand()) return whole;

    for (int c = 0; c < geometry_.numChannels; ++c)
        for (const DataTail& band : whole.bands_)
            vec::Add_InPlace(length, band.GetPointer()[c], whole.sum_.GetPointer()[c]);
    return whole;
}

std::int64_t BandInput::GetEarliestCentre() const {
    if (signals_.extent_ == BandSignals::Extent::kWhole) return 0;
    const std::int64_t capacity = signals_.bands_.front().GetTotalSize();
    // The ring ends at available_ and reaches back by its capacity, and a centre needs half a
    // frame before it: 50000 - 44612 + 2048 = 7436.
    return std::max<std::int64_t>(0, available_ - capacity + geometry_.halfFrameSize);
}

}  // namespace dsp::stretch::dezido
