/*
 * Catalogues the time stretcher at a fixed stretch, in variants that differ in method, mode,
 * latency and treatment of the voice. One engine serves the whole program, and each stream holds
 * only its own processing info, which it passes along with every call. Because the output is
 * longer than the input, a call reports how many frames it produced. Parameters reach the engine
 * through a template that turns a setter of the engine into a function on a stream.
 */
#include <support/catalogue.h>
#include <zerizizerid/stretch/dezido/dezido_engine.h>

#include <algorithm>

namespace dsp::test {
namespace {

using stretch::dezido::DezidoEngine;
using stretch::dezido::ProcessingInfo;

// The engine's setting, the estimate of the output and the ratio in the entry all use this one
// value, and they have to agree: 56000 frames in come to about 70000 out.
constexpr double kStretch = 1.25;

/// Every stream comes from one engine, so that the test on two threads shares it as a host may.
DezidoEngine& SharedEngine() {
    // A local static is built once even when two threads get here together. The shared pointer
    // gives the engine back through Destroy when the program ends.
    static const auto engine = [] {
        DezidoEngine* created = nullptr;
        DezidoEngine::Create(&created);
        return std::shared_ptr<DezidoEngine>(created, DezidoEngine::Destroy);
    }();
    return *engine;
}

// The defaults describe the plain time-domain stream, so an entry names just what differs from it.
struct Variant {
    bool vocoder = false;
    int mode = 2;
    bool lowLatency = false;
    bool shiftsVoice = false;
};

class Stream {
public:
    Stream(const Format& format, const Variant& variant) {
        engine_.CreateProcessingInfo(&info_, format.channels, format.sampleRate, variant.mode,
                                     variant.vocoder, variant.lowLatency, 40, format.maxFrames);
        // Throwing from the constructor means the destructor does not run, so no missing info is
        // given back to the engine.
        if (info_ == nullptr) throw FormatRefused("no stream is made for this format");
        engine_.SetStretchFactor(info_, kStretch);
        // The voice variants shift the pitch by 3 and preserve the formants together; the others
        // start with neither.
        engine_.SetPitchShift(info_, variant.shiftsVoice ? 3 : 0);
        engine_.SetFormantPreserve(info_, variant.shiftsVoice);
    }
    // The stream owns its info, and a copy would give the same one back twice.
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() { engine_.DestroyProcessingInfo(info_); }

    void Process(Block& block) {
        // The engine clears all the room it is given, so more than a host would give would skew the
        // benchmarks.
        const std::int64_t estimate = engine_.GetOutputFrameEstimate(info_, block.frames, kStretch);
        // The smaller of estimate and capacity is taken in 64 bits before the cast, so a large
        // estimate is not cut short by the narrower type. An estimate of 900 with a capacity of
        // 640 gives 640.
        const auto room = static_cast<unsigned>(std::min<std::int64_t>(estimate, block.capacity));
        unsigned produced = 0;
        if (!engine_.Process(info_, block.in, block.frames, 0, block.out, room, 0, DezidoEngine::kNoEnd,
                             &produced, 0, nullptr))
            throw std::runtime_error("the output did not fit");
        // The count is passed on only after a successful call, as output that does not fit has
        // thrown above.
        block.produced = static_cast<int>(produced);
    }

    template <class Value>
    void Set(void (DezidoEngine::*setter)(ProcessingInfo*, Value), double value) {
        (engine_.*setter)(info_, static_cast<Value>(value));
    }

private:
    // The reference is taken when the stream is built, so the engine comes into being with the
    // first stream.
    DezidoEngine& engine_ = SharedEngine();
    ProcessingInfo* info_ = nullptr;
};

// The setter is a template argument, so each one yields a plain function for the parameter table.
// The value's type is deduced from the setter, which lets switches and numbers share this code.
template <auto setter>
void Set(Stream& stream, double value) {
    stream.Set(setter, value);
}

/// The stretch stays put, since an entry has one length. The engine's own tests take it and the pitch to
/// their extremes.
Entry<Stream> StreamEntry(std::string name, Variant variant) {
    return {
        .name = std::move(name),
        .kind = Kind::kRateChanger,
        .make = [=](const Format& format) { return std::make_unique<Stream>(format, variant); },
        .parameters = {{"pitchShift", -12, 12, Set<&DezidoEngine::SetPitchShift>, Scale::kLinear, {-36, 36}},
                       {"transientSensitivity", 0.3, 2, Set<&DezidoEngine::SetTransientSensitivity>},
                       {"formantPreserve", 0, 1, Set<&DezidoEngine::SetFormantPreserve>, Scale::kWhole},
                       {"formantShift", -36, 36, Set<&DezidoEngine::SetFormantShift>},
                       {"formantAmount", 0, 1.1, Set<&DezidoEngine::SetFormantAmount>},
                       {"formantSmoothing", 0.7, 4, Set<&DezidoEngine::SetFormantSmoothing>},
                       {"controlA", 0, 4, Set<&DezidoEngine::SetVocoderControlA>},
                       {"transientAmount", 0, 4, Set<&DezidoEngine::SetTransientAmount>},
                       {"controlB", 0, 2, Set<&DezidoEngine::SetVocoderControlB>}},
        .output = {.framesPerInput = kStretch, .extraFrames = 80000},
        .checks = {.frames = variant.lowLatency ? 16384 : 56000, .tailSeconds = 1.5},
        .waived = {{Promise::kAnySplit, "the output depends on how the input is split into calls"}},
    };
}

const Catalogued kTimeDomain = StreamEntry("dezido/TimeDomain", {});
const Catalogued kLowLatency =
    StreamEntry("dezido/TimeDomain/lowLatencyVoice", {.lowLatency = true, .shiftsVoice = true});
const Catalogued kVocoder = StreamEntry("dezido/Vocoder", {.vocoder = true});
const Catalogued kCheapVocoder =
    StreamEntry("dezido/Vocoder/cheapVoice", {.vocoder = true, .mode = 10, .shiftsVoice = true});

}  // namespace
}  // namespace dsp::test
