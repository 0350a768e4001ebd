/*
 * Runs a hall response through partitioned convolution for the contract tests, in place, with one
 * convolver a channel. The constructor sizes the partitions and loads the taps; Process and Reset
 * then visit the convolvers.
 */
#include <convolution/hall.h>
#include <zerizizerid/convolution/partition_convolution_no_lock.h>

#include <algorithm>
#include <bit>
#include <deque>

namespace dsp::test {
namespace {

/// One convolver for each channel, with partitions that grow from the block size to 8192.
class HallHost {
public:
    explicit HallHost(const Format& format) {
        constexpr unsigned kLargestLog2 = 13;
        // Rounds the block size up to a power of two: 512 gives 9, 513 gives 10. Anything above 13
        // is capped where the convolver is made.
        const auto blockLog2 =
            static_cast<unsigned>(std::bit_width(static_cast<unsigned>(format.BlockRoom()) - 1));
        for (const Samples& response : HallResponse(format)) {
            const auto length = static_cast<unsigned>(response.size());
            const float* taps = response.data();
            convolvers_.emplace_back(length, 1, 1, std::min(blockLog2, kLargestLog2), kLargestLog2)
                .SetTaps(length, &taps, false, false);
        }
    }

    void Process(Block& b) {
        // The input is already in `out`, as the entry is an in-place effect.
        for (int c = 0; c < b.channels; ++c) convolvers_[c].ProcessInPlace(b.frames, b.out[c]);
    }

    void Reset() {
        for (auto& convolver : convolvers_) convolver.Reset();
    }

    int GetSystemDelay() const { return convolvers_.empty() ? 0 : convolvers_.front().GetSystemDelay(); }

private:
    // A deque builds each convolver in place and never moves it as more are added.
    std::deque<convolution::PartitionConvolutionNoLock> convolvers_;
};

const Catalogued kNoLock = Entry<HallHost>{
    .name = "convolution/PartitionConvolutionNoLock",
    .kind = Kind::kInPlaceEffect,
    .checks = {.tolerance = 2e-6, .frames = 32768, .tailSeconds = 2.5},
};

}  // namespace
}  // namespace dsp::test
