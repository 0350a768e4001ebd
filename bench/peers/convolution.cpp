// Packages: libzita-convolver-dev libfftw3-dev
// Libraries: zita-convolver zerizizerid_convolution

#include <convolution/hall.h>

#include <sched.h>
#include <zita-convolver.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace dsp::test {
namespace {

/// Waits for the peer's worker threads in each block, so that none of the work is dropped.
class ZitaHost {
public:
    explicit ZitaHost(const Format& format) {
        Signal response = HallResponse(format);
        const auto length = static_cast<int>(response.Frames());
        if (convolver_.configure(format.channels, format.channels, length, format.maxFrames, format.maxFrames,
                                 Convproc::MAXPART, 0) != 0)
            throw std::runtime_error("zita-convolver refused its set-up");
        for (int c = 0; c < format.channels; ++c)
            convolver_.impdata_create(c, c, 1, response[c].data(), 0, length);
        convolver_.start_process(0, SCHED_OTHER);
        // The workers start in the background, and must be running by the first block.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    void Process(Block& b) {
        for (int c = 0; c < b.channels; ++c) std::copy_n(b.in[c], b.frames, convolver_.inpdata(c));
        convolver_.process(true);
        for (int c = 0; c < b.channels; ++c) std::copy_n(convolver_.outdata(c), b.frames, b.out[c]);
    }

private:
    Convproc convolver_;
};

const Catalogued kZita = Entry<ZitaHost>{.name = "zita/convolver", .limits = {.fixedBlocks = true}};

// Not exported, so it is listed here, where its archive is linked.
const Catalogued kMultiStage = PartitionConvolutionEntry();

}  // namespace
}  // namespace dsp::test
