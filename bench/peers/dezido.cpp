// Packages: librubberband-dev
// Libraries: rubberband

#include <support/catalogue.h>

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>

namespace dsp::test {
namespace {

using RubberBand::RubberBandStretcher;

// Output length over input length: 512 frames in give about 640 out.
constexpr double kStretch = 1.25;

// The engine is a template argument, so that each engine is a type of its own that can be built
// from a format alone.
template <RubberBandStretcher::Options kEngine>
class RealTimeStretcher {
public:
    explicit RealTimeStretcher(const Format& format)
        : stretcher_(format.sampleRate, format.channels, kEngine | RubberBandStretcher::OptionProcessRealTime,
                     kStretch) {
        stretcher_.setMaxProcessSize(format.maxFrames);
    }

    void Process(Block& block) {
        stretcher_.process(block.in, block.frames, false);
        // available() can be negative, which counts as nothing here. Frames beyond the block's
        // capacity stay in the stretcher and come out with a later block.
        const int ready = std::clamp(stretcher_.available(), 0, block.capacity);
        block.produced = static_cast<int>(stretcher_.retrieve(block.out, ready));
    }

private:
    RubberBandStretcher stretcher_;
};

const Catalogued kFaster = Entry<RealTimeStretcher<RubberBandStretcher::OptionEngineFaster>>{
    .name = "rubberband/R2",
    .kind = Kind::kRateChanger,
    .output = {.framesPerInput = kStretch},
};

const Catalogued kFiner = Entry<RealTimeStretcher<RubberBandStretcher::OptionEngineFiner>>{
    .name = "rubberband/R3",
    .kind = Kind::kRateChanger,
    .output = {.framesPerInput = kStretch},
};

}  // namespace
}  // namespace dsp::test
