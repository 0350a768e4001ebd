/*
 * Reads a float sound file front to back through one binary stream. Initialize() opens it and
 * takes the rate and channel count from the header. Both read calls then go through ReadSamples(),
 * which advances the one file position they share, and a null stream_ stands for no open file.
 */
#include <zerizizerid/utils/au_file.h>

#include <zerizizerid/utils/detail/au_format.h>

#include <algorithm>
#include <fstream>
#include <utility>

namespace dsp {

AuFileReader::AuFileReader() = default;

// Only the stream moves: `other` keeps its name, rate and channel count, so its getters still
// answer.
AuFileReader::AuFileReader(AuFileReader& other) : AuFileBase(other), stream_(std::move(other.stream_)) {}

AuFileReader& AuFileReader::operator=(AuFileReader& other) {
    AuFileBase::operator=(other);
    stream_ = std::move(other.stream_);
    return *this;
}

AuFileReader::~AuFileReader() = default;

bool AuFileReader::Initialize(const char* path) {
    if (!path) return false;
    fileName_ = path;
    sampleRate_ = 0;
    numChannels_ = 0;
    if (InitializeFileStream() && ReadHeader()) return true;

    // The getters give 0 from here on, because ReadHeader() stores the rate and channel count only
    // once the header has passed.
    stream_.reset();
    return false;
}

bool AuFileReader::ReadInterleavedBufferFromFile(float* buffer, std::size_t frames) {
    if (!stream_ || !buffer) return false;
    // In stereo, 1 sample gives false and 2 give true. Asking for 0 frames gives false, unlike the
    // planar call.
    return ReadSamples(buffer, frames * numChannels_) >= numChannels_ && !stream_->bad();
}

bool AuFileReader::ReadPlanarBufferFromFile(float** channels, std::size_t frames) {
    if (!stream_ || !channels) return false;
    if (frames == 0) return true;
    detail::InterleavingCursor cursor(channels, numChannels_);
    if (!cursor.IsValid()) return false;

    detail::AuChunk chunk;
    for (std::size_t remaining = frames * numChannels_; remaining > 0;) {
        const std::size_t wanted = std::min(remaining, chunk.size());
        const std::size_t arrived = ReadSamples(chunk.data(), wanted);
        // The cursor lives across chunks: with 3 channels, 2048 samples end 2 samples into a
        // frame, and the next chunk resumes at the third channel.
        for (std::size_t i = 0; i < arrived; ++i) cursor.Next() = chunk[i];
        if (arrived < wanted) return false;
        remaining -= wanted;
    }
    return true;
}

bool AuFileReader::InitializeFileStream() {
    stream_ = std::make_unique<std::ifstream>(fileName_, std::ios::binary);
    return stream_->good();
}

bool AuFileReader::ReadHeader() {
    detail::AuHeader header;
    if (!stream_->read(reinterpret_cast<char*>(&header), sizeof header) || !header.IsValid()) return false;
    sampleRate_ = header.sampleRate;
    numChannels_ = header.numChannels;
    return true;
}

/// Returns the whole samples that arrived: none once the stream has failed or reached its end.
std::size_t AuFileReader::ReadSamples(float* samples, std::size_t count) {
    stream_->read(reinterpret_cast<char*>(samples), static_cast<std::streamsize>(count * sizeof(float)));
    return static_cast<std::size_t>(stream_->gcount()) / sizeof(float);
}

}  // namespace dsp
