#pragma once

#include <kivcore/export.h>

#include <string>

namespace kivcore::config {

/// Turns keys of the form "$$$/Path/Of/Key=Default text" into text for display.
///
/// This class itself gives the default text. A host that has translations derives from it and
/// installs its object with Set().
class ZERIZIZERID_API Localizer {
public:
    virtual ~Localizer();

    /// The text after the key's first "=", or the whole key when it has none.
    virtual std::u16string GetLocalizedString(const char* key) const;

    /// The localiser in use; never null. Safe to call from any thread.
    static const Localizer* Get();

    /// Installs `localizer`, which the caller keeps alive for as long as it may be used. Null
    /// brings the default back.
    static void Set(const Localizer* localizer);
};

}  // namespace kivcore::config
