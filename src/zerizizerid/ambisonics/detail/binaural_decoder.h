#pragma once

#include <zerizizerid/ambisonics/detail/decoder_matrix.h>
#include <zerizizerid/ambisonics/detail/hrir_set.h>
#include <zerizizerid/framework/data_tail.h>

#include <array>
#include <vector>

namespace dsp::ambi {

/// Plays a sound field over virtual loudspeakers, and hears them through the nearest responses of a set.
///
/// The convolution is direct, so a tail ends in exact zeros. Only the constructor allocates.
class BinauralDecoder {
public:
    using Ears = std::array<float*, kNumEars>;

    /// Copies what it needs of `set`. Throws std::runtime_error for a format that cannot be decoded.
    BinauralDecoder(const AmbisonicsSignal& format, const HrirSet& set);

    /// Renders one chunk.
    void Process(const float* const* field, std::size_t frames, Ears ears);

private:
    void DecodeToFeeds(const float* const* field, std::size_t frames);
    void FilterFeeds(std::size_t frames, int ear, float* out);

    MixMatrix gains_;
    ChannelMixer mixer_;
    std::vector<ReversedTaps> responses_;  ///< One for each loudspeaker.
    DataTail feedHistory_;
    kivaccelerate::AlignedVector<float> filtered_;
};

}  // namespace dsp::ambi
