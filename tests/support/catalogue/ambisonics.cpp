/*
 * Describes an ambisonic panner and a binaural renderer to the contract tests, at several channel
 * counts, with the orientation still or turning. Listener keeps the angles that the parameters set
 * and passes them on with each block. EntryOf builds what both renderers share, and Binauralizer
 * then sets the output width and adds waivers.
 */
#include <ambisonics/hrir_grid.h>
#include <support/catalogue.h>
#include <zerizizerid/ambisonics/ambisonics_binauralizer.h>
#include <zerizizerid/ambisonics/ambisonics_panner.h>

#include <cmath>

namespace dsp::test {
namespace {

using ambi::AmbisonicsBinauralizer;
using ambi::AmbisonicsPanner;

/// The order that a host holding `channels` would ask for. Its processors take an order, not a count, and no
/// order has fewer than one channel.
unsigned OrderFor(int channels) {
    if (channels < 1) throw FormatRefused("no order has fewer than one channel");
    // The root is cut to a whole number, so 4 channels give order 1, 16 give 3, and 5 still give
    // 1. With 0 channels the subtraction would wrap round to the largest unsigned value, hence the
    // check above.
    return static_cast<unsigned>(std::sqrt(channels)) - 1;
}

/// Gives either processor its angle, which may keep turning.
template <class Renderer>
class Listener {
public:
    Listener(const Format& format, float degreesPerBlock)
        : format_(format),
          renderer_(format.sampleRate, format.maxFrames, OrderFor(format.channels), ambi::ACN, ambi::SN3D),
          degreesPerBlock_(degreesPerBlock) {
        // Only the binauralizer takes responses, and they can be loaded only once the renderer
        // exists; a refusal ends construction.
        if constexpr (kBinaural)
            if (!HrirGrid().LoadInto(renderer_)) throw FormatRefused("the responses are refused");
    }

    void Process(Block& b) {
        // The step comes before the angle is formed, so with yaw 20 and one degree a block, the
        // first block after a reset is rendered at 21 and the next at 22.
        turned_ += degreesPerBlock_;
        const ambi::EulerAngle angle(pitch, yaw + turned_, roll);
        kivcore::utility::ChannelFlags silence;
        if constexpr (kBinaural)
            renderer_.Process(angle, b.frames, b.in, b.out);
        else
            renderer_.Process(angle, b.frames, b.in, b.out, silence, silence);
    }

    void Reset() {
        renderer_.Reset(format_.sampleRate, format_.maxFrames);
        // The angles set as parameters are kept; only the accumulated turn goes back.
        turned_ = 0;
    }

    unsigned GetSystemDelay() const { return renderer_.GetSystemDelay(); }

    float pitch = 10;
    float yaw = 20;
    float roll = -5;

private:
    // Chosen at compile time, because the two renderers' Process calls take different arguments.
    static constexpr bool kBinaural = std::is_same_v<Renderer, AmbisonicsBinauralizer>;

    Format format_;
    Renderer renderer_;
    float degreesPerBlock_;
    float turned_ = 0;
};

template <class Renderer>
Entry<Listener<Renderer>> EntryOf(const std::string& name, const std::vector<int>& channels, bool moving) {
    using Host = Listener<Renderer>;
    Entry<Host> entry{
        .name = "ambisonics/" + name,
        .make = [moving](const Format& f) { return std::make_unique<Host>(f, moving ? 1.0f : 0.0f); },
        .parameters = {{"pitch", -180, 180, [](Host& host, double degrees) { host.pitch = degrees; }},
                       {"yaw", -180, 180, [](Host& host, double degrees) { host.yaw = degrees; }},
                       {"roll", -180, 180, [](Host& host, double degrees) { host.roll = degrees; }}},
        .limits = {.channels = channels},
        .checks = {.frames = 2048, .tailSeconds = 0.05},
        .waived = {{Promise::kLongBlock,
                    "a block longer than the maximum is refused, and leaves the output as it was"}},
    };
    // Two blocks of 512 turn two degrees where one of 1024 turns one.
    if (moving) entry.waived.emplace_back(Promise::kAnySplit, "the orientation takes one step a block");
    return entry;
}

auto Binauralizer(const std::string& name, const std::vector<int>& channels, bool moving) {
    auto entry = EntryOf<AmbisonicsBinauralizer>(name, channels, moving);
    // The limits count input channels; whatever their number, two channels come out.
    entry.output.channels = [](const Format&) { return 2; };
    entry.waived.emplace_back(Promise::kLatency, "it reports the length of the responses, and adds no delay");
    entry.waived.emplace_back(Promise::kReset, "the tail of the responses is kept");
    return entry;
}

const Catalogued kPanner = EntryOf<AmbisonicsPanner>("AmbisonicsPanner", {4, 1, 9}, false);
const Catalogued kMovingPanner = EntryOf<AmbisonicsPanner>("AmbisonicsPanner/order3", {16}, true);
const Catalogued kLargestPanner = EntryOf<AmbisonicsPanner>("AmbisonicsPanner/order10", {121}, true);
const Catalogued kBinauralizer = Binauralizer("AmbisonicsBinauralizer", {4, 1, 9}, false);
const Catalogued kMovingBinauralizer = Binauralizer("AmbisonicsBinauralizer/order3", {16}, true);
const Catalogued kLargestBinauralizer = Binauralizer("AmbisonicsBinauralizer/order10", {121}, true);

}  // namespace
}  // namespace dsp::test
