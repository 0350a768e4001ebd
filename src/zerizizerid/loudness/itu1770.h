#pragma once

#include <kivcore/export.h>
#include <kivcore/flags.h>
#include <zerizizerid/loudness/detail/gating_blocks.h>
#include <zerizizerid/loudness/detail/k_weighting.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp {

/// Measures the integrated (gated) loudness of a programme, after ITU-R BS.1770. Its high-pass has unit gain
/// at the Nyquist frequency, so it reads about 0.04 LU below the nominal figures.
///
/// Call Init(), then Process() for each block; read GetLKFS() at any time. A copy continues exactly as its
/// source would. Process() may allocate: the gate needs a list that grows by a float for every 100 ms above
/// -70 LKFS. One thread at a time.
class ZERIZIZERID_API Itu1770 {
public:
    /// The role of a channel; these are not the values of kivmediatypes. Any other value weighs 1.
    enum ChannelLabel : std::int32_t {
        kOther = 0,
        kLeft = 1,
        kRight = 2,
        kCenter = 3,
        kLowFrequencyEffects = 4,  ///< Not measured, and its pointer is never read.
        kLeftSurround = 5,         ///< Weighs 1.41.
        kRightSurround = 6,        ///< Weighs 1.41.
    };

    Itu1770();
    Itu1770(const Itu1770& other);
    Itu1770& operator=(const Itu1770& other);
    ~Itu1770();

    /// Starts a new measurement of one channel for each label, none of them silent, for blocks of at most
    /// `maxFrames`. The weighting holds at rates above 3364 Hz. It refuses a rate beyond 1 Hz to 768 kHz, and
    /// keeps the measurement it had.
    void Init(unsigned long long maxFrames, int sampleRate, const std::vector<ChannelLabel>& labels);

    /// `in` holds one pointer for each label. Does nothing before Init(). A NaN, an infinity or a sample
    /// beyond 2^20 in magnitude counts as silence.
    void Process(const float** in, unsigned long long frames);

    /// From now on the channels whose bits are set count as silence: they are not read, and their filters
    /// stand still. Channels from 64 up are never silent.
    void SetChannelsZero(const kivcore::utility::Flags<unsigned long long>& mask) { silence_ = mask; }

    /// The loudness so far in LKFS (the same as LUFS), or -300 unless IsValid(). Walks the whole list.
    float GetLKFS() const;

    /// Whether any block of 400 ms has been louder than -70 LKFS.
    bool IsValid() const { return !blockPowers_.empty(); }

private:
    struct ChannelState {
        std::size_t index;  ///< In the list of labels.
        float weight;
        detail::KWeighting weighting;
    };

    bool IsSilent(const ChannelState& channel) const;
    double WeightedEnergy(const float** in, std::size_t offset, std::size_t frames);
    double SquareSum(const float* x, unsigned long long n) const;

    std::vector<ChannelState> channels_;  ///< Only those that are measured.
    kivcore::utility::ChannelFlags silence_;
    detail::GatingBlocks blocks_;
    std::vector<float> blockPowers_;  ///< Of the blocks that passed the absolute gate.
};

}  // namespace dsp
