/*
 * Rotates a sound field block by block, writing straight to the output without a scratch buffer.
 * Process() moves the rotator one step toward the target and then rotates the block in chunks. The
 * rotator holds the orientation between calls.
 */
#include <zerizizerid/ambisonics/ambisonics_panner.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/ambisonics/detail/field_rotator.h>
#include <zerizizerid/utils/detail/pieces.h>

namespace dsp::ambi {

struct AmbisonicsPanner::Impl {
    unsigned maxBlockSize;
    FieldRotator rotator;
};

AmbisonicsPanner::AmbisonicsPanner(unsigned long long sampleRate, unsigned int maxBlockSize,
                                   unsigned int order, ChannelOrdering ordering, Normalization normalization)
    : impl_(new Impl{dsp::detail::UsableMaximum(maxBlockSize),
                     FieldRotator(sampleRate, order, ordering, normalization)}) {}

AmbisonicsPanner::~AmbisonicsPanner() = default;

unsigned int AmbisonicsPanner::GetSystemDelay() const {
    return 0;
}

unsigned int AmbisonicsPanner::GetTemporaryMemoryBytes() const {
    return 0;
}

void AmbisonicsPanner::Process(const EulerAngle& angle, unsigned int frames, float** in, float** out,
                               kivcore::utility::Flags<unsigned long long> /*inSilence*/,
                               kivcore::utility::Flags<unsigned long long>& /*outSilence*/) {
    // Returns before the step, so an ignored block leaves the orientation alone too.
    if (frames > impl_->maxBlockSize) return;
    const kivaccelerate::DenormalGuard guard;
    // Kept outside the chunk loop, so the number of chunks has no effect on how far a call turns
    // the field.
    impl_->rotator.StepToward(angle);
    ForEachChunk(frames, [&](std::size_t first, std::size_t count) {
        // The second `first` puts each chunk at the same frames of the output as it has in the
        // input.
        impl_->rotator.Rotate(in, first, count, out, first);
    });
}

void AmbisonicsPanner::Reset(unsigned long long sampleRate, unsigned int maxBlockSize) {
    impl_->maxBlockSize = dsp::detail::UsableMaximum(maxBlockSize);
    // Only the sample rate is passed on; the order and the conventions remain those given to the
    // constructor.
    impl_->rotator.Reset(sampleRate);
}

void AmbisonicsPanner::Resume(const EulerAngle& angle) {
    impl_->rotator.JumpTo(angle);
}

}  // namespace dsp::ambi
