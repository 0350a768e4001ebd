/*
 * Makes and destroys engines behind the abstract interface, so that callers need not know the
 * implementing class.
 */
#include <zerizizerid/stretch/zavor/zavor_engine.h>

#include <zerizizerid/stretch/zavor/zavor_engine_impl.h>

#include <new>

namespace dsp::stretch::zavor {

unsigned GetZavorVersion() {
    return 0x01000119;
}

SampleProperties GetDefaultSampleProperties() {
    return {};
}

void ZavorEngine::Create(ZavorEngine** out, float sampleRate, unsigned maxBlockSize, float quality) {
    if (out == nullptr) return;
    // Only running out of memory becomes a null engine; any other exception passes through to the
    // caller.
    try {
        *out = new ZavorEngineImpl(sampleRate, maxBlockSize, quality);
    } catch (const std::bad_alloc&) {
        *out = nullptr;
    }
}

void ZavorEngine::Destroy(ZavorEngine* engine) {
    delete engine;
}

ZavorEngine::~ZavorEngine() = default;

}  // namespace dsp::stretch::zavor
