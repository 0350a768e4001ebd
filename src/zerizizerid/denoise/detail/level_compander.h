#pragma once

#include <array>
#include <vector>

/// Wraps a noise reducer: Compress() raises loud passages before it, and Expand() takes the same gains out of
/// its output. Times assume 44.1 kHz.
///
/// Frames are single floats or interleaved pairs, and a position counts frames of the stream. Compress() must
/// see the stream without gaps, and may be at most kCapacity frames ahead of Expand(). Only construction
/// allocates. One thread at a time.
class CLevelCompander {
public:
    static constexpr int kCapacity = 65536;

    CLevelCompander();

    /// Ends the object's use.
    void FreeBuffers();

    /// Boosts by nothing at -45 dB and by 11.25 dB at full scale, in place. Returns `count`, or 0 if not
    /// enabled.
    int Compress(float* samples, int position, int count);

    /// Undoes the boost in place. With `repair`, a short burst that departs from the input is faded back to
    /// it, if it starts more than 105 frames into this block and ends within it. Null `samples` are skipped
    /// over. Returns `count`, or 0 if not enabled.
    int Expand(float* samples, int position, int count, bool repair);

    int channels = 1;        ///< 1 or 2.
    bool applyGains = true;  ///< When false, Expand() changes nothing.
    bool enabled = true;

private:
    struct Channel {
        double envelope = 0.01;
        std::vector<float> inverseGain = std::vector<float>(kCapacity);
        std::vector<float> dryCopy = std::vector<float>(kCapacity);
    };

    void DiscardExpanded();
    void CompressChannel(Channel& channel, float* samples, int offset, int count) const;
    void ExpandChannel(const Channel& channel, float* samples, int offset, int count) const;

    std::array<Channel, 2> state_;
    double envelopeAttack_;
    double envelopeRelease_;
    bool started_ = false;
    int basePosition_ = 0;  ///< Of the first frame in the buffers.
    int filled_ = 0;
    int expandEnd_ = 0;
};
