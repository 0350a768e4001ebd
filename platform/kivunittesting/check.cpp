/*
 * Turns a failed condition into an exception that carries its text and its place in the source,
 * and shortens compiler signatures for display.
 */
#include <kivunittesting/check.h>

#include <utility>

namespace kivunittesting {

TestFailure::TestFailure(const char* conditionText, LocationInfo where)
    : std::runtime_error(conditionText), where_(std::move(where)) {}

TestFailure::~TestFailure() = default;

void ThrowTestFailure(const char* conditionText, LocationInfo where) {
    throw TestFailure(conditionText, std::move(where));
}

std::string QualifiedFunctionName(std::string_view signature) {
    const std::string_view typeAndName = signature.substr(0, signature.find('('));
    // Without a space, as in "A::A()", everything before the parenthesis is taken as the name.
    const auto lastSpace = typeAndName.rfind(' ');
    return std::string(lastSpace == std::string_view::npos ? typeAndName : typeAndName.substr(lastSpace + 1));
}

}  // namespace kivunittesting
