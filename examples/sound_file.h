#pragma once

/// @file
/// What the examples share: sound files as streams of planar float blocks, and the reporting of failures.
/// Everything here throws std::runtime_error, with a message of one line.

#include <sndfile.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace examples {

/// Runs the body of a main(), and turns a failure into one line and an exit status of 1.
template <class Body>
int RunAndReport(const char* program, Body body) {
    try {
        body();
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << program << ": " << failure.what() << '\n';
        return 1;
    }
}

/// A block of audio as the library takes it: one array for each channel.
class Block {
public:
    Block(int channels, int frames) : samples_(static_cast<std::size_t>(channels) * frames), frames_(frames) {
        for (int c = 0; c < channels; ++c)
            pointers_.push_back(&samples_[static_cast<std::size_t>(c) * frames]);
    }

    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    int Frames() const { return frames_; }
    float** Channels() { return pointers_.data(); }

private:
    std::vector<float> samples_;
    std::vector<float*> pointers_;
    int frames_;
};

using SoundFileHandle = std::unique_ptr<SNDFILE, decltype(&sf_close)>;

/// Reads any format that libsndfile knows, at rates from 8 to 768 kHz.
class SoundReader {
public:
    explicit SoundReader(const std::string& path)
        : path_(path), file_(sf_open(path.c_str(), SFM_READ, &info_), sf_close) {
        if (!file_) Fail(sf_strerror(nullptr));
        if (SampleRate() < 8000 || SampleRate() > 768000) Fail("its sample rate is not from 8 to 768 kHz");
    }

    const std::string& Path() const { return path_; }
    int Channels() const { return info_.channels; }
    int SampleRate() const { return info_.samplerate; }
    long long Frames() const { return info_.frames; }

    /// Fills the whole block, with silence once the file has ended. Returns the frames that the file gave.
    int Read(Block& block) {
        interleaved_.resize(static_cast<std::size_t>(Channels()) * block.Frames());
        const sf_count_t frames = sf_readf_float(file_.get(), interleaved_.data(), block.Frames());
        if (sf_error(file_.get()) != SF_ERR_NO_ERROR) Fail(sf_strerror(file_.get()));
        const float* sample = interleaved_.data();
        for (int i = 0; i < block.Frames(); ++i)
            for (int c = 0; c < Channels(); ++c) block.Channels()[c][i] = i < frames ? *sample++ : 0;
        return static_cast<int>(frames);
    }

private:
    [[noreturn]] void Fail(const std::string& reason) const {
        throw std::runtime_error("cannot read " + path_ + ": " + reason);
    }

    std::string path_;
    SF_INFO info_{};
    SoundFileHandle file_;
    std::vector<float> interleaved_;
};

/// Writes 24-bit FLAC or AIFF if the name ends so, and float WAV otherwise. Call Close() at the end.
class SoundWriter {
public:
    SoundWriter(const std::string& path, int channels, int sampleRate) : path_(path), channels_(channels) {
        SF_INFO info{};
        info.channels = channels;
        info.samplerate = sampleRate;
        info.format = FormatFor(path);
        file_.reset(sf_open(path.c_str(), SFM_WRITE, &info));
        if (!file_) Fail(sf_strerror(nullptr));
        sf_command(file_.get(), SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
        sf_command(file_.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }

    /// Takes the channels and rate of `input`, and refuses to overwrite it under any of its names.
    SoundWriter(const std::string& path, const SoundReader& input)
        : SoundWriter(OtherThan(input, path), input.Channels(), input.SampleRate()) {}

    /// Appends `frames` frames of the block, from `first` on.
    void Write(Block& block, int first, int frames) {
        interleaved_.clear();
        for (int i = first; i < first + frames; ++i)
            for (int c = 0; c < channels_; ++c) interleaved_.push_back(block.Channels()[c][i]);
        if (sf_writef_float(file_.get(), interleaved_.data(), frames) != frames)
            Fail(sf_strerror(file_.get()));
    }

    void Close() {
        if (const int error = sf_close(file_.release())) Fail(sf_error_number(error));
    }

private:
    static int FormatFor(const std::filesystem::path& path) {
        if (path.extension() == ".flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
        if (path.extension() == ".aif" || path.extension() == ".aiff")
            return SF_FORMAT_AIFF | SF_FORMAT_PCM_24;
        return SF_FORMAT_RF64 | SF_FORMAT_FLOAT;  // Becomes plain WAV if it stays below 4 GB.
    }

    static std::string OtherThan(const SoundReader& input, const std::string& path) {
        std::error_code absent;
        if (std::filesystem::equivalent(input.Path(), path, absent))
            throw std::runtime_error("cannot write " + path + ": it is the input");
        return path;
    }

    [[noreturn]] void Fail(const std::string& reason) const {
        throw std::runtime_error("cannot write " + path_ + ": " + reason);
    }

    std::string path_;
    int channels_;
    SoundFileHandle file_{nullptr, sf_close};
    std::vector<float> interleaved_;
};

/// Streams the input through `process(channels, frames)`, which works in place and delays by `latency`
/// frames. Dropping that much at the start, and flushing it out at the end, gives an output that lines up
/// with the input and has its length. Closes the output.
template <class Process>
void StreamCompensated(SoundReader& input, SoundWriter& output, int blockFrames, int latency,
                       Process process) {
    Block block(input.Channels(), blockFrames);
    int framesToDrop = latency;
    int framesOwed = 0;
    while ((framesOwed += input.Read(block)) > 0) {
        process(block.Channels(), blockFrames);
        const int dropped = std::min(framesToDrop, blockFrames);
        const int written = std::min(framesOwed, blockFrames - dropped);
        output.Write(block, dropped, written);
        framesToDrop -= dropped;
        framesOwed -= written;
    }
    output.Close();
}

}  // namespace examples
