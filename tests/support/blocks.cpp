/*
 * Cuts a stream into consecutive blocks and drives a callback over them, from one signal into
 * another or over a single signal. BlockSizes holds the sizes and walks them in a cycle; the run
 * functions give the callback channel pointers moved on to each block's first frame.
 */
#include <support/blocks.h>

#include <support/random.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace dsp::test {

BlockSizes::BlockSizes(int size) : BlockSizes({size}) {}

BlockSizes::BlockSizes(std::initializer_list<int> sizes) : BlockSizes(std::vector(sizes)) {}

BlockSizes::BlockSizes(std::vector<int> sizes) : sizes_(std::move(sizes)) {
    // A zero among positive sizes is kept and yields an empty block, but zeros alone would leave
    // ForEach looping forever. Emptiness is tested first, as min and max need an element.
    if (sizes_.empty() || std::ranges::min(sizes_) < 0 || std::ranges::max(sizes_) == 0)
        throw std::invalid_argument("block sizes must advance");
}

BlockSizes BlockSizes::RandomUpTo(int largest, std::uint64_t seed) {
    constexpr int kCycleLength = 251;
    Random random(seed);
    // Constructing from `largest` first makes a bound below 1 throw before any draw.
    BlockSizes split(largest);
    split.sizes_.resize(kCycleLength);
    for (int& size : split.sizes_) size = random.Integer(1, largest);
    return split;
}

void BlockSizes::ForEach(std::size_t totalFrames, const std::function<void(std::size_t, int)>& visit) const {
    for (std::size_t first = 0, block = 0; first < totalFrames; ++block) {
        // Sizes {512} over 1200 frames give blocks of 512, 512 and 176; a total of 0 gives no
        // visit.
        const auto frames = std::min<std::size_t>(sizes_[block % sizes_.size()], totalFrames - first);
        visit(first, static_cast<int>(frames));
        first += frames;
    }
}

Signal RunInBlocks(Signal input, const BlockSizes& sizes,
                   const std::function<void(float**, float**, int)>& process) {
    const Samples unwritten(input.Frames(), std::numeric_limits<float>::quiet_NaN());
    Signal output = Signal::Repeated(input.Channels(), unwritten);
    sizes.ForEach(input.Frames(), [&](std::size_t first, int frames) {
        process(input.Pointers(first), output.Pointers(first), frames);
    });
    return output;
}

Signal RunInPlace(Signal signal, const BlockSizes& sizes, const std::function<void(float**, int)>& process) {
    sizes.ForEach(signal.Frames(),
                  [&](std::size_t first, int frames) { process(signal.Pointers(first), frames); });
    return signal;
}

Samples RunMono(SampleSpan input, const BlockSizes& sizes,
                const std::function<void(float*, float*, int)>& process) {
    return RunInBlocks(Signal::Repeated(1, input), sizes,
                       [&](float** in, float** out, int frames) { process(in[0], out[0], frames); })[0];
}

}  // namespace dsp::test
