#pragma once

/// @file
/// What the stages of the pitch corrector share.

#include <zerizizerid/fft/ipp_fft.h>
#include <zerizizerid/utils/power_of_two.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace dsp::pitch {

inline constexpr int kBlocksPerSecond = 40;

/// The blocks in the sliding window of real-time correction.
inline constexpr std::size_t kWindowBlocks = 18;

inline int NextFFTSize(int frames) {
    return std::max(256, NextPowerOfTwo(frames));
}

/// The stream that one pass is set up for.
struct PassFormat {
    int channels = 0;
    int sampleRate = 0;
    int blockFrames = 0;
    int fftSize = 0;

    int FrameSpan() const { return 2 * std::max(fftSize, blockFrames); }
    int OfflineLatency() const { return 4 * blockFrames + 512; }
    int RealTimeLatency() const {
        return std::max(fftSize, blockFrames) + static_cast<int>(kWindowBlocks - 1) * blockFrames;
    }
};

/// The clip's place on the host's timeline, in frames.
struct Clip {
    long long start = 0;
    long long playPosition = 0;
    long long duration = 0;
    long long blockCount = 0;  ///< From position 0 to the clip's end.
};

/// What is known about each block: of the whole timeline, or of the sliding window.
struct BlockTrack {
    /// Forgets the oldest blocks of the sliding window.
    void Slide(std::size_t blocks) {
        std::shift_left(profile.begin(), profile.begin() + std::min(profile.size(), kWindowBlocks), blocks);
        std::shift_left(envelope.begin(), envelope.begin() + std::min(envelope.size(), kWindowBlocks),
                        blocks);
        entries -= std::min(entries, blocks);
    }

    std::vector<float> profile;    ///< Wavelengths in frames; 0 where unvoiced.
    std::vector<double> envelope;  ///< Pitch ratios.
    std::size_t entries = 0;       ///< The wavelengths measured so far.
};

/// A complex FFT whose copies plan for themselves, where an IppFFT32 would hand its plan over.
class CopyableFFT {
public:
    CopyableFFT() = default;
    explicit CopyableFFT(int size) : fft_(size) {}
    CopyableFFT(const CopyableFFT& other) : fft_(other.fft_.GetSize()) {}
    CopyableFFT(CopyableFFT&&) noexcept = default;
    CopyableFFT& operator=(const CopyableFFT& other) { return *this = CopyableFFT(other); }
    CopyableFFT& operator=(CopyableFFT&&) noexcept = default;

    void Forward(std::vector<float>& re, std::vector<float>& im) { fft_.FFT(re.data(), im.data(), 1); }
    void Inverse(std::vector<float>& re, std::vector<float>& im) { fft_.FFT(re.data(), im.data(), -1); }

private:
    IppFFT32 fft_;
};

}  // namespace dsp::pitch
