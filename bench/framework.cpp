/*
 * Times one append and one shift of a DataTail against a plain memory copy of a block and its
 * tail.
 */
#include <harness/kernel.h>
#include <harness/targets.h>
#include <zerizizerid/framework/data_tail.h>

namespace dsp::bench {
namespace {

constexpr int kChannels = 2;
constexpr int kBlockFrames = 4096;
constexpr int kTailFrames = 512;
// With floats of four bytes this is 4 * 2 * (4096 + 512) = 36864 bytes.
constexpr std::size_t kBytesMoved = sizeof(float) * kChannels * (kBlockFrames + kTailFrames);

const Kernel kAppendAndShift("framework/DataTail/append and shift", [] {
    DataTail store;
    store.SetTailMode(kChannels, 44100, kBlockFrames, kTailFrames, true);
    // The store is set up before the timing starts, and the closure carries its own copy from call
    // to call.
    return [store, block = DataTail{kChannels, kBlockFrames}]() mutable {
        store.Append(block, kBlockFrames, 0);
        store.Shift(kBlockFrames);
    };
});

const Targets kTargets = {
    {.ours = "framework/DataTail/append and shift", .against = Memcpy(kBytesMoved), .timeAtMost = 1.5},
};

}  // namespace
}  // namespace dsp::bench
