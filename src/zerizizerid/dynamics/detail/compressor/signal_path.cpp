/*
 * Carries audio through a compressor chunk by chunk: Admit() supplies the input, the Measure
 * methods reduce its channels to one level for each frame, and DelayAndScale() applies the
 * caller's gains to the delayed audio. The delay lines share one length and one position, so they
 * must move in step. The peak meters build up across chunks until they are taken or cleared.
 */
#include <zerizizerid/dynamics/detail/compressor/signal_path.h>

#include <kivaccelerate/utility.h>

namespace dsp::dynamics::detail {

namespace kernels = kivaccelerate::utility;

void SignalPath::Resize(std::size_t numChannels, std::size_t lineLength) {
    // This also returns the position to 0, as it could lie past the end of a shorter line.
    if (lineLength < lineLength_) ClearLines();
    lineLength_ = std::max<std::size_t>(lineLength, 1);
    meters_.resize(numChannels);
    lines_.resize(numChannels);
    ordinary_.Reserve(numChannels, kChunkFrames);
    chunkIn_.resize(numChannels);
    chunkOut_.resize(numChannels);
    for (std::vector<float>& line : lines_) line.resize(lineLength_);
}

Chunk SignalPath::Admit(const Chunk& chunk) {
    for (std::size_t c = 0; c < NumChannels(); ++c) chunkIn_[c] = chunk.In(c).data();
    const float* const* in = ordinary_.Admit(chunkIn_.data(), NumChannels(), chunk.frames, chunk.silence);
    if (in == chunkIn_.data()) return chunk;
    for (std::size_t c = 0; c < NumChannels(); ++c) chunkOut_[c] = chunk.Out(c).data();
    // These pointers already include the chunk's offset, so the new chunk starts at frame 0.
    return {in, chunkOut_.data(), chunk.silence, chunk.frames};
}

void SignalPath::ClearLines() {
    for (std::vector<float>& line : lines_) std::ranges::fill(line, 0.0f);
    position_ = 0;
}

void SignalPath::ClearMeters() {
    std::ranges::fill(meters_, 0.0f);
}

void SignalPath::TakeMeters(kivcore::utility::SmallBlockAllocator::vector<float>& levels) {
    // On a mismatch the peaks are kept, and go on building up until a call that fits.
    if (levels.size() != meters_.size()) return;
    std::ranges::copy(meters_, levels.begin());
    ClearMeters();
}

void SignalPath::MeasurePeaks(const Chunk& chunk, ChunkValues& peaks) {
    ChunkValues magnitudes;
    kernels::Zero(chunk.frames, peaks.data());
    for (std::size_t c = 0; c < NumChannels(); ++c) {
        if (chunk.IsSilent(c)) continue;
        kernels::Abs(chunk.frames, chunk.In(c).data(), magnitudes.data());
        meters_[c] = std::max(meters_[c], kernels::Max(chunk.frames, magnitudes.data()));
        kernels::Maximum_InPlace(chunk.frames, magnitudes.data(), peaks.data());
    }
}

void SignalPath::MeasureMeanSquares(const Chunk& chunk, ChunkValues& meanSquares) const {
    kernels::Zero(chunk.frames, meanSquares.data());
    float sounding = 0;
    for (std::size_t c = 0; c < NumChannels(); ++c) {
        if (chunk.IsSilent(c)) continue;
        kernels::AddProduct(chunk.frames, chunk.In(c).data(), chunk.In(c).data(), meanSquares.data());
        ++sounding;
    }
    // Silent channels do not dilute the mean: 0.6 and 0.8 give (0.36 + 0.64) / 2 = 0.5, however
    // many silent ones lie beside them.
    if (sounding > 1) kernels::MulConstant_InPlace(chunk.frames, meanSquares.data(), 1 / sounding);
}

void SignalPath::DelayAndScale(const Chunk& chunk, const ChunkValues& gains) {
    static constexpr ChunkValues kSilence{};
    ChunkValues delayed;
    for (std::size_t c = 0; c < NumChannels(); ++c) {
        // Silent channels still take in zeros, which flushes their old audio. Going through
        // `delayed` reads a channel's whole input before its output is written, so the two may
        // share a buffer.
        Delay(lines_[c], chunk.IsSilent(c) ? kSilence.data() : chunk.In(c).data(),
              {delayed.data(), chunk.frames});
        if (!chunk.IsSilent(c)) kernels::Mul(chunk.frames, gains.data(), delayed.data(), chunk.Out(c).data());
    }
    position_ = (position_ + chunk.frames) % lineLength_;
}

void SignalPath::Delay(std::vector<float>& line, const float* in, std::span<float> out) const {
    std::size_t position = position_;
    for (float& sample : out) {
        line[position] = *in++;
        if (++position == lineLength_) position = 0;
        // After the step this is the oldest sample, 3 frames back in a line of 4. In a line of 1
        // it is the one just written, so there is no delay.
        sample = line[position];
    }
}

}  // namespace dsp::dynamics::detail
