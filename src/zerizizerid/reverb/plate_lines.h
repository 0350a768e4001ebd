#pragma once

/// @file
/// The delay lines that the plate reverb is made of. Sizes are in samples, and at least 1 whenever samples
/// are processed. Only construction, copying and SetBufferSize() allocate. One thread at a time.
///
/// A line leaves flushing subnormals to its caller: it sets no floating-point mode, so a fading echo reaches
/// subnormal values unless the caller flushes them, as PlateReverb does around each block.

#include <kivcore/export.h>
#include <kivcore/small_block_allocator.h>
#include <zerizizerid/utils/detail/finite_settings.h>

#include <array>
#include <cstddef>
#include <memory>
#include <span>

namespace dsp::PlateReverb {

/// A feedback comb that loses high and low frequencies on every pass. Nothing is fed back until both
/// SetFeedback() and SetDampingHF() have been called.
///
/// Its setters refuse a NaN or an infinity, and otherwise keep the value as it is, beyond its usual range
/// too. Only a combination whose echoes would grow without end is run as the nearest one that dies away:
/// a damping beyond the span in which its filter is stable (above 1 or from -1 down for the highs; below 0
/// or from 2 up for the lows) runs at the nearest end of it, and then a feedback whose echoes would come back
/// louder at some frequency runs a little below that loop gain of 1. The getters give the values as set.
class ZERIZIZERID_API Comb {
public:
    static constexpr std::size_t kBankSize = 8;
    using Bank = std::array<std::shared_ptr<Comb>, kBankSize>;

    explicit Comb(unsigned size) : buffer_(size) {}

    /// Also silences the line.
    void SetBufferSize(unsigned size);

    /// Below 1 in magnitude.
    float GetFeedback() const { return settings_.feedback; }
    void SetFeedback(float feedback);

    /// From 0 (none) to 1.
    float GetDampingHF() const { return dampingHF_; }
    void SetDampingHF(float damping);
    /// From 0 to 1, which leaves no low frequencies in the echoes.
    float GetDampingLF() const { return settings_.dampingLF; }
    void SetDampingLF(float damping);

    void Reset();

    /// A NaN, an infinity or a sample beyond 2^20 in magnitude counts as silence.
    float ProcessSample(float input);

private:
    friend class PlateReverb;

    struct FeedbackLoop {
        float feedback = 0;
        float dampingHFComplement = 0;
        float dampingLF = 0;
        float stateHF = 0;
        float stateLF = 0;

        /// Returns the sample in `slot` and puts the next one in its place.
        float Exchange(float& slot, float input);
    };

    /// Feeds `in` to every comb and writes the sum of their outputs. `sum` must not overlap `in`: the later
    /// combs read `in` after the first have written `sum`.
    static void ProcessBank(const Bank& bank, std::span<const float> in, float* sum);

    /// Gives the loop the settings, held where its echoes would grow.
    void UpdateLoop();

    struct Settings {
        float feedback = 0;
        float dampingHFComplement = 0;
        float dampingLF = 0;
    };

    Settings settings_;
    FeedbackLoop loop_;
    float dampingHF_ = 0;
    kivcore::utility::SmallBlockAllocator::vector<float> buffer_;
    unsigned position_ = 0;
};

/// A diffuser: a feedback comb minus its input. Despite the name, its magnitude response is not flat.
///
/// SetFeedback() refuses a NaN or an infinity, and takes a value beyond +-1, where the echoes would grow
/// without end, as the nearest end.
class ZERIZIZERID_API AllPass {
public:
    explicit AllPass(unsigned size) : buffer_(size) {}

    /// Also silences the line.
    void SetBufferSize(unsigned size);

    float GetFeedback() const { return feedback_; }
    void SetFeedback(float feedback) { dsp::detail::TakeWithin(feedback_, feedback, -1, 1); }

    void Reset();

    /// A NaN, an infinity or a sample beyond 2^20 in magnitude counts as silence.
    float ProcessSample(float input);

private:
    friend class PlateReverb;

    void ProcessInPlace(std::span<float> samples);

    float feedback_ = 0;
    kivcore::utility::SmallBlockAllocator::vector<float> buffer_;
    unsigned position_ = 0;
};

}  // namespace dsp::PlateReverb
