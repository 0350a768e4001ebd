/*
 * Writes a float sound file through one binary stream. Initialize() empties the file and puts the
 * header first, then each write call appends samples at the stream's position. WriteSamples()
 * reports nothing itself; errors stay in the stream's state until Flush() turns them into the
 * result.
 */
#include <zerizizerid/utils/au_file.h>

#include <zerizizerid/utils/detail/au_format.h>

#include <algorithm>
#include <fstream>
#include <utility>

namespace dsp {

AuFileWriter::AuFileWriter() = default;

AuFileWriter::AuFileWriter(AuFileWriter& other) : AuFileBase(other), stream_(std::move(other.stream_)) {}

AuFileWriter& AuFileWriter::operator=(AuFileWriter& other) {
    AuFileBase::operator=(other);
    stream_ = std::move(other.stream_);
    return *this;
}

AuFileWriter::~AuFileWriter() = default;

bool AuFileWriter::Initialize(const char* path, unsigned sampleRate, std::size_t numChannels) {
    // Tested before any member changes, so a refused call leaves an earlier file open and ready
    // for more writes.
    if (!path || sampleRate == 0 || numChannels == 0) return false;
    fileName_ = path;
    sampleRate_ = sampleRate;
    numChannels_ = numChannels;
    if (InitializeFileStream() && WriteHeader()) return true;

    // With no stream, later writes return false, though the getters keep the rate and channel
    // count just given.
    stream_.reset();
    return false;
}

bool AuFileWriter::WriteInterleavedBufferToFile(const float* buffer, std::size_t frames) {
    if (!stream_) return false;
    if (frames > 0) {
        // A null buffer is refused only when there are frames to take from it.
        if (!buffer) return false;
        WriteSamples(buffer, frames * numChannels_);
    }
    return Flush();
}

bool AuFileWriter::WritePlanarBufferToFile(const float** channels, std::size_t frames) {
    if (!stream_) return false;
    if (frames == 0) return true;
    detail::InterleavingCursor cursor(channels, numChannels_);
    if (!cursor.IsValid()) return false;

    detail::AuChunk chunk;
    // Stops early once the stream has failed. For 5000 stereo frames the counts are 2048 four
    // times, then 1808.
    for (std::size_t remaining = frames * numChannels_; remaining > 0 && stream_->good();) {
        const std::size_t count = std::min(remaining, chunk.size());
        for (std::size_t i = 0; i < count; ++i) chunk[i] = cursor.Next();
        WriteSamples(chunk.data(), count);
        remaining -= count;
    }
    return Flush();
}

bool AuFileWriter::InitializeFileStream() {
    stream_ = std::make_unique<std::ofstream>(fileName_, std::ios::binary | std::ios::trunc);
    return stream_->good();
}

bool AuFileWriter::WriteHeader() {
    // The data size keeps its default, kUnknownSize, and is not filled in later, so samples can be
    // appended without seeking back.
    const detail::AuHeader header{.sampleRate = sampleRate_,
                                  .numChannels = static_cast<std::uint32_t>(numChannels_)};
    stream_->write(reinterpret_cast<const char*>(&header), sizeof header);
    return Flush();
}

// Does nothing on a stream that has already failed, so callers need only check Flush() at the end.
void AuFileWriter::WriteSamples(const float* samples, std::size_t count) {
    stream_->write(reinterpret_cast<const char*>(samples),
                   static_cast<std::streamsize>(count * sizeof(float)));
}

/// A full disk shows only when the buffered bytes go out, and the destructor could not report it.
bool AuFileWriter::Flush() {
    return stream_->flush().good();
}

}  // namespace dsp
