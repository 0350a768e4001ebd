#pragma once

#include <kivcore/export.h>
#include <kivcore/flags.h>
#include <zerizizerid/ambisonics/conventions.h>
#include <zerizizerid/ambisonics/euler_angle.h>

#include <memory>

namespace dsp::ambi {

/// Rotates a sound field of order 0 to 10, without latency.
///
/// The first block takes its angle as given; a block whose angles are all NaN or infinite leaves the
/// orientation untouched and does not count as the first. After that the orientation moves one step toward
/// the target with every call, whatever the call's length, and stands still within a block; so how fast it
/// follows depends on the block size (at 48 kHz it goes half the way in 88 calls).
///
/// Only the constructor and the first Process() allocate. One thread at a time.
class ZERIZIZERID_API AmbisonicsPanner {
public:
    /// `sampleRate` is in Hz. Checks nothing: a format that cannot be served shows in Process(). A maximum
    /// block size of 0 counts as 1, here and in Reset().
    AmbisonicsPanner(unsigned long long sampleRate, unsigned int maxBlockSize, unsigned int order,
                     ChannelOrdering ordering, Normalization normalization);
    AmbisonicsPanner(const AmbisonicsPanner&) = delete;
    AmbisonicsPanner& operator=(const AmbisonicsPanner&) = delete;
    ~AmbisonicsPanner();

    /// Both are 0.
    unsigned int GetSystemDelay() const;
    unsigned int GetTemporaryMemoryBytes() const;

    /// Rotates (order + 1)² channels; `out` may be `in`. A block longer than the maximum is ignored, and
    /// leaves `out` as it was. The silence masks are neither read nor written. A NaN, an infinity or a sample
    /// beyond 2^20 in magnitude counts as silence.
    ///
    /// Throws std::runtime_error for an unknown ordering, an order above 10, or MAX_N above order 3.
    void Process(const EulerAngle& angle, unsigned int frames, float** in, float** out,
                 kivcore::utility::Flags<unsigned long long> inSilence,
                 kivcore::utility::Flags<unsigned long long>& outSilence);

    /// Takes a new format and forgets the orientation, so the next block jumps to its angle.
    void Reset(unsigned long long sampleRate, unsigned int maxBlockSize);

    /// Jumps to `angle`.
    void Resume(const EulerAngle& angle);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dsp::ambi
