#include <support/catalogue.h>
#include <zerizizerid/stretch/zavor/zavor_engine_impl.h>

#include <algorithm>

namespace dsp::test {
namespace {

using stretch::zavor::ZavorEngineImpl;

constexpr float kStretch = 1.25f;

/// Gives the engine every block as it comes, and takes output whenever it asks for no more input.
class Host : public ZavorEngineImpl {
public:
    Host(const Format& format, bool shiftsVoice)
        : ZavorEngineImpl(format.FloatRate(), format.maxFrames, 0.5f) {
        // Streams run on past their selection, so the sound is declared longer than any of them.
        constexpr long long kSpareSeconds = 1200;
        Setup(GetSampleRate(), nullptr, format.channels,
              static_cast<unsigned>(format.totalFrames + kSpareSeconds * format.sampleRate));
        SetStretchFactor(kStretch);
        SetPitchShift(shiftsVoice ? 3 : 0);
        SetFormantPreserve(shiftsVoice);
    }

    void Process(Block& block) {
        ProcessPlanar(0, block.in, block.out, block.frames, 0);
        const unsigned piece = GetMaxBlockSize();
        unsigned produced = 0;
        for (; produced + piece <= static_cast<unsigned>(block.capacity) && GetRequiredInput(piece) == 0;
             produced += piece)
            ProcessPlanar(piece, block.in, block.out, 0, produced);
        block.produced = static_cast<int>(produced);
    }
};

/// The stretch stays put, since an entry has one length. The engine's own tests vary it.
Entry<Host> HostEntry(std::string name, bool shiftsVoice) {
    return {
        .name = std::move(name),
        .kind = Kind::kRateChanger,
        .make = [=](const Format& format) { return std::make_unique<Host>(format, shiftsVoice); },
        .parameters = {{"pitchShift", -24, 24, &Host::SetPitchShift},
                       {"formantPreserve", 0, 1, &Host::SetFormantPreserve, Scale::kWhole},
                       {"formantShift", -24, 24, &Host::SetFormantShift}},
        .output = {.framesPerInput = kStretch, .extraFrames = 32768},
        .checks = {.frames = 48000, .tailSeconds = 1},
        .waived = {{Promise::kAnySplit, "the output depends on how the sound is split into calls"}},
    };
}

const Catalogued kEngine = HostEntry("zavor/ZavorEngine", false);
const Catalogued kVoice = HostEntry("zavor/ZavorEngine/voice", true);

}  // namespace
}  // namespace dsp::test
