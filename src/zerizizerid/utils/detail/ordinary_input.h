#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <vector>

#include <kivaccelerate/ordinary_samples.h>
#include <kivcore/flags.h>

/// @file
/// The guard that keeps bad samples out of a processor's state, in every form that an entry point needs.
///
/// A sample is bad when it is NaN, infinite or beyond kivaccelerate::utility::kOrdinaryLimit in magnitude, as
/// kivaccelerate::utility::IsOrdinary() and the vector kernels beside it decide, and a processor counts it as
/// silence: one bad sample from a host must not end the stream. Each public entry admits its input once, with
/// one of the forms here, and ordinary input is processed exactly as it would be without them.
///
/// Where a processor runs public processors as stages of its own, their input is its own signal, which it
/// answers for and which a gain on the way may well have taken beyond the limit. It calls their admitted
/// forms, which take their input as it is: functions of this namespace such as ProcessAdmitted(), declared
/// beside each class and befriended by it, so that they stay out of the library's exports.

namespace dsp::detail {

/// One sample as a processor takes it in, for a loop that goes one sample at a time: `x` itself, or 0.
template <std::floating_point Sample>
Sample AdmitSample(Sample x) {
    return kivaccelerate::utility::IsOrdinary(x) ? x : Sample{0};
}

/// AdmitSample() for a call that takes a single sample and carries its state through memory to the next, as
/// a line that a host feeds sample by sample does. The test is on the sample's bits and branches, so the
/// sample goes in unmasked: in a tail of subnormal numbers, where each such call waits long on the
/// floating-point unit, a mask on the way in was measured at about a tenth of the call's time.
inline float AdmitOneSample(float x) {
    if (!kivaccelerate::utility::IsOrdinaryBits(x)) [[unlikely]]
        return 0;
    return x;
}

/// Whether a mask marks channel `c`, whose input is then neither tested nor copied. A mask has no bit for the
/// channels from 64 on.
inline bool Skips(kivcore::utility::ChannelFlags skipped, std::size_t c) {
    return c < 64 && skipped.Test(c);
}

/// Keeps bad samples out of a processor's state without touching the host's buffers.
///
/// A processor holds one of these, calls Reserve() where it is set up, and passes its input through Admit()
/// at the entry of each block. When every sample is ordinary, which costs one vector pass, Admit() returns
/// the host's own pointers; otherwise it returns copies in which the bad samples are 0.
///
/// Only Reserve() allocates, with one exception: a block longer than the reserve that also holds a bad sample
/// grows the copies to fit. The copies stay valid until the next call.
class OrdinaryInput {
public:
    /// Room for `channels` channels of `maxFrames`.
    void Reserve(std::size_t channels, std::size_t maxFrames) {
        copies_.resize(channels * maxFrames);
        pointers_.resize(channels);
        framesPerChannel_ = maxFrames;
    }

    /// `channels` itself, or copies of its `count` channels of `frames`. The channels that `skipped` marks
    /// are not read, and keep their pointers.
    const float* const* Admit(const float* const* channels, std::size_t count, std::size_t frames,
                              kivcore::utility::ChannelFlags skipped = {}) {
        return AllOrdinary(channels, count, frames, skipped) ? channels
                                                             : CopyOrdinary(channels, count, frames, skipped);
    }
    float* const* Admit(float* const* channels, std::size_t count, std::size_t frames,
                        kivcore::utility::ChannelFlags skipped = {}) {
        return AllOrdinary(channels, count, frames, skipped) ? channels
                                                             : CopyOrdinary(channels, count, frames, skipped);
    }

    /// One channel: `samples` itself, or a copy.
    std::span<const float> Admit(std::span<const float> samples) {
        const float* channel = samples.data();
        return {Admit(&channel, 1, samples.size())[0], samples.size()};
    }

private:
    static bool AllOrdinary(const float* const* channels, std::size_t count, std::size_t frames,
                            kivcore::utility::ChannelFlags skipped) {
        for (std::size_t c = 0; c < count; ++c)
            if (!Skips(skipped, c) && !kivaccelerate::utility::AllOrdinary(frames, channels[c])) return false;
        return true;
    }

    float* const* CopyOrdinary(const float* const* channels, std::size_t count, std::size_t frames,
                               kivcore::utility::ChannelFlags skipped) {
        if (count > pointers_.size() || frames > framesPerChannel_)
            Reserve(std::max(count, pointers_.size()), std::max(frames, framesPerChannel_));
        for (std::size_t c = 0; c < count; ++c) {
            if (Skips(skipped, c)) {
                pointers_[c] = const_cast<float*>(channels[c]);
                continue;
            }
            pointers_[c] = copies_.data() + c * framesPerChannel_;
            kivaccelerate::utility::CopyOrdinary(frames, channels[c], pointers_[c]);
        }
        return pointers_.data();
    }

    std::vector<float> copies_;
    std::vector<float*> pointers_;
    std::size_t framesPerChannel_ = 0;
};

/// For a processor that works in place, on a buffer that is also the host's output: writes 0 over each bad
/// sample, after the same one-pass test.
inline void SilenceBadSamples(std::span<float> samples) {
    if (!kivaccelerate::utility::AllOrdinary(samples.size(), samples.data()))
        kivaccelerate::utility::CopyOrdinary(samples.size(), samples.data(), samples.data());
}

/// Double precision, one sample at a time.
inline void SilenceBadSamples(std::span<double> samples) {
    for (double& sample : samples) sample = AdmitSample(sample);
}

/// The channels that `skipped` marks are left as they are.
inline void SilenceBadSamples(float* const* channels, std::size_t count, std::size_t frames,
                              kivcore::utility::ChannelFlags skipped = {}) {
    for (std::size_t c = 0; c < count; ++c)
        if (!Skips(skipped, c)) SilenceBadSamples({channels[c], frames});
}

/// The samples `samples[i * stride]`, one at a time.
inline void SilenceBadSamples(float* samples, std::size_t count, std::ptrdiff_t stride) {
    if (stride == 1) return SilenceBadSamples({samples, count});
    for (std::size_t i = 0; i < count; ++i) {
        float& sample = samples[static_cast<std::ptrdiff_t>(i) * stride];
        sample = AdmitSample(sample);
    }
}

/// For a processor of one channel that may also work in place, and so needs no copies of its own: `in`
/// itself, or else `out`, holding a copy of `in` in which the bad samples are 0.
inline const float* AdmitIntoOutput(std::span<const float> in, float* out) {
    if (kivaccelerate::utility::AllOrdinary(in.size(), in.data())) return in.data();
    kivaccelerate::utility::CopyOrdinary(in.size(), in.data(), out);
    return out;
}

/// `store.Append(in, frames, inOffset)`, after which the bad samples among those appended are 0. A processor
/// whose own store, such as a DataTail, holds its input thus keeps them out of its state without a copy of
/// its own.
template <class Store>
void AppendAdmitted(Store& store, const float* const* in, unsigned frames, int inOffset) {
    const unsigned end = store.GetTotal();
    store.Append(in, frames, inOffset);
    for (int c = 0; c < store.GetNumChannels(); ++c) SilenceBadSamples({store.GetPointer()[c] + end, frames});
}

/// Keeps bad samples out of a converter of one channel, which writes any number of outputs for a block and
/// gives the same for any split of its input. `convert(input, output, count)` returns the outputs it wrote.
///
/// With every sample ordinary, which costs one vector pass, it converts `input` itself. Otherwise it
/// converts copies of successive pieces, with the bad samples as 0, so that nothing is allocated and
/// `output` may still be `input` wherever the converter allows that.
template <std::integral Count, class Convert>
Count ConvertOrdinary(const float* input, float* output, Count count, Convert&& convert) {
    if (count < 1 || kivaccelerate::utility::AllOrdinary(static_cast<std::size_t>(count), input))
        return convert(input, output, count);
    constexpr Count kPieceFrames = 256;
    std::array<float, kPieceFrames> piece;
    Count written = 0;
    for (Count done = 0; done < count; done += kPieceFrames) {
        const Count frames = std::min(kPieceFrames, count - done);
        kivaccelerate::utility::CopyOrdinary(static_cast<std::size_t>(frames), input + done, piece.data());
        written += convert(piece.data(), output + written, frames);
    }
    return written;
}

}  // namespace dsp::detail
