/*
 * Tracks one flag, which Initialize() sets and Terminate() clears; repeating either changes
 * nothing.
 */
#include <zerizizerid/framework/initializer.h>

namespace dsp {

Initializer::~Initializer() = default;

void Initializer::Initialize() {
    initialized_ = true;
}

void Initializer::Terminate() {
    initialized_ = false;
}

}  // namespace dsp
