#pragma once

#include <kivcore/export.h>

namespace dsp {

/// Lets a host bracket its use of the library as it does with its other libraries. Nothing depends on
/// it: the library is ready as soon as it is loaded.
class ZERIZIZERID_API Initializer {
public:
    Initializer() = default;
    Initializer(const Initializer&) = default;
    Initializer& operator=(const Initializer&) = default;
    virtual ~Initializer();

    virtual void Initialize();
    virtual void Terminate();

private:
    bool initialized_ = false;
};

}  // namespace dsp
