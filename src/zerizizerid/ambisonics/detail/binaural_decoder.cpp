/*
 * Decodes a sound field to virtual loudspeaker feeds, filters each feed with the response nearest
 * to its loudspeaker, and sums the results for each ear. New feed frames go behind the history of
 * earlier ones, which carries the filters across calls. A call may bring at most kChunkFrames
 * frames, the size of the buffers.
 */
#include <zerizizerid/ambisonics/detail/binaural_decoder.h>

#include <kivaccelerate/utility.h>

namespace dsp::ambi {
namespace {

namespace kernels = kivaccelerate::utility;

// With 200 taps, an output frame needs its own input frame and the 199 before it.
constexpr int kHistoryFrames = AmbisonicsFilterDescriptor::kNumTaps - 1;

}  // namespace

BinauralDecoder::BinauralDecoder(const AmbisonicsSignal& format, const HrirSet& set)
    : mixer_(format.NumChannels()), filtered_(kChunkFrames) {
    const Directions& speakers = virtualSpeakersFor(format);
    gains_ = computeDecoderMatrix(format, speakers);
    // Same order as the rows of gains_ and the feed channels, so one index serves all three.
    for (const SphericalPoint& speaker : speakers) responses_.push_back(set.FindNearest(speaker));
    feedHistory_.SetTailMode(static_cast<int>(speakers.size()), 0, kChunkFrames, kHistoryFrames, true);
}

void BinauralDecoder::Process(const float* const* field, std::size_t frames, Ears ears) {
    DecodeToFeeds(field, frames);
    for (int ear = 0; ear < kNumEars; ++ear) FilterFeeds(frames, ear, ears[ear]);
    // Must follow both ears, since they filter the same feeds.
    feedHistory_.Shift(static_cast<int>(frames));
}

void BinauralDecoder::DecodeToFeeds(const float* const* field, std::size_t frames) {
    const ChannelRange allChannels{0, static_cast<int>(gains_.cols())};
    mixer_.Load(field, 0, frames);
    float** feeds = feedHistory_.MakeOffsetPointer(kHistoryFrames);
    for (int speaker = 0; speaker < gains_.rows(); ++speaker)
        mixer_.Mix(gains_, speaker, allChannels, feeds[speaker]);
    feedHistory_.AddTotal(static_cast<unsigned>(frames));
}

void BinauralDecoder::FilterFeeds(std::size_t frames, int ear, float* out) {
    // Cleared first, because the loop adds each loudspeaker's share.
    kernels::Zero(frames, out);
    for (std::size_t speaker = 0; speaker < responses_.size(); ++speaker) {
        const auto& taps = responses_[speaker][ear];
        // For 16 frames it needs 16 + 199 = 215 samples, exactly the history plus the new frames.
        kernels::SlidingDotProduct(frames, feedHistory_.GetChannel(speaker).data(), taps.size(), taps.data(),
                                   filtered_.data());
        kernels::Add_InPlace(frames, filtered_.data(), out);
    }
}

}  // namespace dsp::ambi
