/*
 * Adapts calls of any length to the fixed frame of the suppressor by means of two staging buffers
 * that share one position. Each sample written to the input staging is swapped for the processed
 * sample at the same place from the previous frame, and a full frame triggers the suppressor. A
 * non-null suppressor marks an engine as ready: it is built last, and the processing, reset and
 * delay functions check for it.
 */
#include <zerizizerid/declick/detail/reduction/engine.h>

#include <zerizizerid/declick/detail/reduction/sizes.h>

#include <algorithm>
#include <stdexcept>

namespace dsp::clickreduction {
namespace {

void Build(Engine& engine, float sampleRate) {
    // Released first, so that an exception further down leaves the engine idle rather than with
    // buffers and a suppressor of different sizes.
    engine.suppressor.reset();
    engine.sampleRate = sampleRate;
    engine.frameSize = GetFrameSizeForSampleRate(sampleRate);
    if (engine.frameSize == 0) throw std::invalid_argument("sample rate");
    engine.inputStaging = DataTail(static_cast<int>(engine.channels), static_cast<int>(engine.frameSize));
    engine.outputStaging = engine.inputStaging;
    engine.position = 0;
    engine.suppressor = std::make_unique<ClickSuppressor>(sampleRate, engine.channels, engine.frameSize);
}

void ExchangeWithStaging(Engine& engine, std::size_t frames, float* interleaved) {
    const std::size_t stride = engine.channels;
    for (std::size_t c = 0; c < stride; ++c) {
        float* const in = engine.inputStaging.GetPointer()[c] + engine.position;
        const float* const out = engine.outputStaging.GetPointer()[c] + engine.position;
        // The caller's buffer serves as both input and output, so each sample is saved as its
        // place is overwritten.
        for (std::size_t i = 0; i < frames; ++i) in[i] = std::exchange(interleaved[i * stride + c], out[i]);
    }
}

}  // namespace

bool CreateEngine(Engine** out, float sampleRate, unsigned channels) {
    if (!out) return false;
    *out = nullptr;
    if (channels == 0 || sampleRate == 0) return false;
    try {
        // Owned here until release(), so a throw from Build() frees it.
        auto engine = std::make_unique<Engine>();
        engine->channels = channels;
        Build(*engine, sampleRate);
        *out = engine.release();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void DestroyEngine(Engine* engine) {
    delete engine;
}

void ResetEngine(Engine* engine) {
    if (!engine || !engine->suppressor) return;
    engine->suppressor->Reset();
    engine->position = 0;
    engine->inputStaging.Reset();
    engine->outputStaging.Reset();
}

unsigned GetEngineDelay(const Engine* engine) {
    // At 48000 Hz this is 256 + 64 = 320.
    return engine && engine->suppressor ? engine->suppressor->GetDelay() + engine->frameSize : 0;
}

void ProcessEngine(Engine* engine, unsigned frames, float* interleaved) {
    // An idle engine leaves the audio in the buffer as it was.
    if (!engine || !engine->suppressor || !interleaved) return;
    while (frames > 0) {
        // Stops at the frame boundary: with a frame size of 64 and position 50, 100 frames split
        // into 14, 64 and 22. The position stays below the frame size, so every chunk advances.
        const unsigned chunk = std::min(frames, engine->frameSize - engine->position);
        ExchangeWithStaging(*engine, chunk, interleaved);
        interleaved += std::size_t{chunk} * engine->channels;
        frames -= chunk;
        engine->position = (engine->position + chunk) % engine->frameSize;
        if (engine->position == 0)
            engine->suppressor->Process(engine->inputStaging.GetPointer(), engine->frameSize,
                                        engine->outputStaging.GetPointer());
    }
}

bool SetEngineSampleRate(Engine* engine, float sampleRate) {
    if (!engine || sampleRate == 0) return false;
    // An idle engine is rebuilt even at the same rate, which allows another try after a failure.
    if (sampleRate == engine->sampleRate && engine->suppressor) return true;
    try {
        Build(*engine, sampleRate);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace dsp::clickreduction
