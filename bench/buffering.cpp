#include <harness/kernel.h>
#include <harness/targets.h>
#include <zerizizerid/buffering/audio_buffer.h>

namespace dsp::bench {
namespace {

constexpr unsigned kChannels = 2;
constexpr unsigned kFrames = 4096;

/// Zeros that are not marked silent, so that no copy can skip them.
AudioBuffer Unmarked() {
    AudioBuffer buffer(kChannels, kFrames);
    buffer.ZeroBuffers();
    return buffer;
}

const Kernel kCopy("buffering/AudioBuffer/CopyFrom",
                   [] { return [src = Unmarked(), dst = Unmarked()]() mutable { dst.CopyFrom(src); }; });

const Targets kTargets = {
    {.ours = "buffering/AudioBuffer/CopyFrom",
     .against = Memcpy(sizeof(float) * kChannels * kFrames),
     .timeAtMost = 1.5},
};

}  // namespace
}  // namespace dsp::bench
