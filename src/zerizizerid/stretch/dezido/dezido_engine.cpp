/*
 * Hands out engines through the abstract interface, so that hosts never name the implementing
 * class; Destroy() reaches it through the virtual destructor.
 */
#include <zerizizerid/stretch/dezido/dezido_engine.h>

#include <zerizizerid/stretch/dezido/detail/dezido_engine_impl.h>

#include <new>

namespace dsp::stretch::dezido {

std::uint32_t GetDezidoVersion() {
    return 0x010101CB;
}

void DezidoEngine::Create(DezidoEngine** out) {
    *out = new (std::nothrow) DezidoEngineImpl;
}

void DezidoEngine::Destroy(DezidoEngine* engine) {
    delete engine;
}

DezidoEngine::~DezidoEngine() = default;

}  // namespace dsp::stretch::dezido
