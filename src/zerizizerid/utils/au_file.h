#pragma once

/// @file
/// The float sound file: a 24-byte header with the fields of an .au file, then interleaved 32-bit floats.
/// Unlike a common .au file it is little-endian throughout, so not every program reads it.
///
/// Call Initialize(), then read or write in any mix of interleaved and planar calls; destruction closes the
/// file. Every failure is a false result. These classes block on the disk: keep them off audio threads.

#include <kivcore/export.h>

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>

namespace dsp {

/// What the reader and the writer know about their file.
class ZERIZIZERID_API AuFileBase {
public:
    /// In Hz. Like the channel count, 0 until Initialize() has accepted one.
    unsigned GetSampleRate() const { return sampleRate_; }
    unsigned long long GetNumChannels() const { return numChannels_; }

protected:
    AuFileBase() = default;

    std::string fileName_;
    unsigned sampleRate_ = 0;
    unsigned long long numChannels_ = 0;
};

/// Reads a float sound file from start to end. The file does not record its length.
class ZERIZIZERID_API AuFileReader : public AuFileBase {
public:
    AuFileReader();

    /// Copying hands the open file over: reads from `other` fail afterwards.
    AuFileReader(AuFileReader& other);
    AuFileReader& operator=(AuFileReader& other);

    ~AuFileReader();

    /// Opens the file, in place of any earlier one, and checks its header. The header's data offset and
    /// size are ignored.
    bool Initialize(const char* path);

    /// Reads up to `frames` frames. Returns true when at least one whole frame arrived, so a read that the
    /// end of the file cuts short succeeds, and leaves the rest of `buffer` as it was.
    bool ReadInterleavedBufferFromFile(float* buffer, std::size_t frames);

    /// Reads into one array a channel. Returns true only when all `frames` arrived; what did arrive is
    /// delivered either way.
    bool ReadPlanarBufferFromFile(float** channels, std::size_t frames);

private:
    bool InitializeFileStream();
    bool ReadHeader();
    std::size_t ReadSamples(float* samples, std::size_t count);

    std::unique_ptr<std::ifstream> stream_;
};

/// Writes a float sound file. A call that returns true has handed all its bytes to the operating system;
/// once the file has refused some, every later write fails.
class ZERIZIZERID_API AuFileWriter : public AuFileBase {
public:
    AuFileWriter();

    /// Copying hands the open file over: writes to `other` fail afterwards.
    AuFileWriter(AuFileWriter& other);
    AuFileWriter& operator=(AuFileWriter& other);

    ~AuFileWriter();

    /// Creates or empties the file, in place of any earlier one, and writes its header. A null path, or a
    /// rate (in Hz) or channel count of 0, gives false and changes nothing.
    bool Initialize(const char* path, unsigned sampleRate, std::size_t numChannels);

    bool WriteInterleavedBufferToFile(const float* buffer, std::size_t frames);

    /// Writes from one array a channel.
    bool WritePlanarBufferToFile(const float** channels, std::size_t frames);

private:
    bool InitializeFileStream();
    bool WriteHeader();
    void WriteSamples(const float* samples, std::size_t count);
    bool Flush();

    std::unique_ptr<std::ofstream> stream_;
};

}  // namespace dsp
