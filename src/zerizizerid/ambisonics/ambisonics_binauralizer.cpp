/*
 * Renders a sound field to two ears, chunk by chunk: the rotator turns the field into a scratch
 * buffer, and the decoder filters that buffer into the outputs. Load() builds the response set and
 * the decoder, and Unload() drops both. The rotator is separate from them, so the orientation
 * survives a change of set.
 */
#include <zerizizerid/ambisonics/ambisonics_binauralizer.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/ambisonics/detail/binaural_decoder.h>
#include <zerizizerid/ambisonics/detail/field_rotator.h>
#include <zerizizerid/ambisonics/detail/hrir_set.h>
#include <zerizizerid/utils/detail/pieces.h>

#include <algorithm>
#include <utility>

namespace dsp::ambi {

struct AmbisonicsBinauralizer::Impl {
    Impl(unsigned long long sampleRate, unsigned blockSize, unsigned order, ChannelOrdering ordering,
         Normalization normalization)
        : maxBlockSize(dsp::detail::UsableMaximum(blockSize)),
          rotator(sampleRate, order, ordering, normalization) {
        // An order without loudspeakers is refused now rather than in Load().
        virtualSpeakersFor(rotator.Format());
        rotated.SetMode(rotator.Format().NumChannels(), 0, kChunkFrames);
    }

    void Process(const EulerAngle& angle, unsigned frames, float** in, float** ears) {
        // One step for the whole block. Inside the loop, a block of three chunks would turn three
        // steps instead.
        rotator.StepToward(angle);
        ForEachChunk(frames, [&](std::size_t first, std::size_t count) {
            // All channels of the chunk reach the scratch buffer before either ear is written, so
            // an output may share memory with an input.
            rotator.Rotate(in, first, count, rotated, 0);
            decoder->Process(rotated, count, {ears[0] + first, ears[1] + first});
        });
    }

    unsigned maxBlockSize;
    FieldRotator rotator;
    DataTail rotated;
    std::unique_ptr<HrirSet> hrirSet;
    // Null until Load() succeeds; Process() chooses between rendering and silence by this pointer
    // alone.
    std::unique_ptr<BinauralDecoder> decoder;
};

AmbisonicsBinauralizer::AmbisonicsBinauralizer(unsigned long long sampleRate, unsigned int maxBlockSize,
                                               unsigned int order, ChannelOrdering ordering,
                                               Normalization normalization)
    : impl_(std::make_unique<Impl>(sampleRate, maxBlockSize, order, ordering, normalization)) {}

AmbisonicsBinauralizer::~AmbisonicsBinauralizer() = default;

unsigned int AmbisonicsBinauralizer::GetSystemDelay() const {
    return impl_->hrirSet ? AmbisonicsFilterDescriptor::kNumTaps : 0;
}

unsigned int AmbisonicsBinauralizer::GetTemporaryMemoryBytes() const {
    return 0;
}

bool AmbisonicsBinauralizer::Load(const AmbisonicsFilterDescriptor& descriptor, float*** const left,
                                  float*** const right) {
    HrirEntries entries;
    buildHrirEntries(descriptor, left, right, entries);
    if (!std::ranges::all_of(entries, &HrirEntry::IsFinite)) return false;

    // Only after the check, so that a refused set leaves the earlier one playing.
    Unload();
    impl_->hrirSet = std::make_unique<HrirSet>(std::move(entries));
    // If this throws, the new set is already installed but there is no decoder, so
    // GetSystemDelay() reports 200 while Process() writes silence.
    impl_->decoder = std::make_unique<BinauralDecoder>(impl_->rotator.Format(), *impl_->hrirSet);
    return true;
}

bool AmbisonicsBinauralizer::Unload() {
    impl_->decoder.reset();
    impl_->hrirSet.reset();
    return true;
}

void AmbisonicsBinauralizer::Process(const EulerAngle& angle, unsigned int frames, float** in, float** out) {
    // Tested before anything else, so an ignored block does not move the orientation either.
    if (frames > impl_->maxBlockSize) return;
    const kivaccelerate::DenormalGuard guard;
    // The silent branch does not step the rotator, so angles passed without a set are not
    // followed.
    if (impl_->decoder)
        impl_->Process(angle, frames, in, out);
    else
        for (int ear = 0; ear < kNumEars; ++ear) std::fill_n(out[ear], frames, 0.0f);
}

// Touches neither the set nor the decoder, so a loaded set stays in use.
void AmbisonicsBinauralizer::Reset(unsigned long long sampleRate, unsigned int maxBlockSize) {
    impl_->maxBlockSize = dsp::detail::UsableMaximum(maxBlockSize);
    impl_->rotator.Reset(sampleRate);
}

void AmbisonicsBinauralizer::Resume(const EulerAngle& angle) {
    impl_->rotator.JumpTo(angle);
}

}  // namespace dsp::ambi
