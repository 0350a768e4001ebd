/*
 * Gives the default text held in a key unless a host has installed its own object.
 */
#include <kivcore/localizer.h>

#include <kivcore/unicode.h>

#include <atomic>
#include <string_view>

namespace kivcore::config {
namespace {

// Not owned. Constant initialisation makes it usable from other static constructors.
constinit std::atomic<const Localizer*> hostLocalizer{nullptr};

}  // namespace

Localizer::~Localizer() = default;

std::u16string Localizer::GetLocalizedString(const char* key) const {
    const std::string_view text{key};
    // Only the first "=" splits: "$$$/A=b=c" gives "b=c".
    const auto equals = text.find('=');
    return utility::AsciiToUTF16(equals == std::string_view::npos ? text : text.substr(equals + 1));
}

const Localizer* Localizer::Get() {
    static const Localizer untranslated;
    // Loaded once, so that a Set() in between cannot turn the tested pointer into null.
    const Localizer* installed = hostLocalizer.load();
    return installed ? installed : &untranslated;
}

void Localizer::Set(const Localizer* localizer) {
    hostLocalizer.store(localizer);
}

}  // namespace kivcore::config
