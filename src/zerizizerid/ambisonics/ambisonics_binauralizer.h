#pragma once

#include <kivcore/export.h>
#include <zerizizerid/ambisonics/ambisonics_filter_descriptor.h>
#include <zerizizerid/ambisonics/conventions.h>
#include <zerizizerid/ambisonics/euler_angle.h>

#include <memory>

namespace dsp::ambi {

/// Renders a sound field of order 0 to 10 to two ears.
///
/// It rotates the field as AmbisonicsPanner does (by the angle, not by its inverse), decodes it onto
/// virtual loudspeakers, and filters each with the nearest of the host's head-related impulse responses.
/// The orientation takes one step a call, so how fast it follows depends on the block size.
///
/// Call Load(), then Process() for each block. Only the constructor, Load() and the first Process()
/// with a set allocate. One thread at a time.
class ZERIZIZERID_API AmbisonicsBinauralizer {
public:
    /// `sampleRate` is in Hz. Throws std::runtime_error for an unknown ordering or an order above 20. A
    /// maximum block size of 0 counts as 1, here and in Reset().
    AmbisonicsBinauralizer(unsigned long long sampleRate, unsigned int maxBlockSize, unsigned int order,
                           ChannelOrdering ordering, Normalization normalization);
    AmbisonicsBinauralizer(const AmbisonicsBinauralizer&) = delete;
    AmbisonicsBinauralizer& operator=(const AmbisonicsBinauralizer&) = delete;
    ~AmbisonicsBinauralizer();

    /// The length of the responses, 200, while a set is loaded, and otherwise 0. The rendering itself adds
    /// no delay to the one that the responses have.
    unsigned int GetSystemDelay() const;

    /// Always 0.
    unsigned int GetTemporaryMemoryBytes() const;

    /// Copies a set of responses in place of any earlier one, and starts from silence. `left[i][j]` and
    /// `right[i][j]` are 200 taps each, at the field's sample rate.
    ///
    /// Returns false, and changes nothing, when a tap or an angle is not finite. Throws std::runtime_error
    /// for MAX_N above order 3; the set then stays installed but renders silence.
    bool Load(const AmbisonicsFilterDescriptor& descriptor, float*** const left, float*** const right);

    /// Frees the set. Returns true.
    bool Unload();

    /// Reads (order + 1)² channels and writes the left and the right ear; `out` may be two of `in`. A block
    /// longer than the maximum is ignored, and leaves `out` as it was. Without a set it writes silence. A
    /// NaN, an infinity or a sample beyond 2^20 in magnitude counts as silence.
    ///
    /// With a set, throws std::runtime_error for an order above 10.
    void Process(const EulerAngle& angle, unsigned int frames, float** in, float** out);

    /// Takes a new format and forgets the orientation, so the next block jumps to its angle. The tail of
    /// the responses is kept and still plays out.
    void Reset(unsigned long long sampleRate, unsigned int maxBlockSize);

    /// Jumps to `angle`. The tail is kept here too.
    void Resume(const EulerAngle& angle);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dsp::ambi
