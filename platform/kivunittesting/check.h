#pragma once

#include <kivcore/export.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace kivunittesting {

/// Where a check stands in the source.
struct LocationInfo {
    std::string function;
    std::string file;
    int line = 0;
};

/// What a failed check throws; what() is the check's text.
class ZERIZIZERID_API TestFailure : public std::runtime_error {
public:
    TestFailure(const char* conditionText, LocationInfo where);
    ~TestFailure() override;

    const LocationInfo& GetLocation() const { return where_; }

private:
    LocationInfo where_;
};

/// Ends the running test as failed.
[[noreturn]] ZERIZIZERID_API void ThrowTestFailure(const char* conditionText, LocationInfo where);

/// Cuts a signature such as "void dsp::Fixture::Body()" down to "dsp::Fixture::Body".
ZERIZIZERID_API std::string QualifiedFunctionName(std::string_view signature);

}  // namespace kivunittesting

#if defined(_MSC_VER)
#define KIV_FUNCTION_SIGNATURE __FUNCSIG__
#else
#define KIV_FUNCTION_SIGNATURE __PRETTY_FUNCTION__
#endif

/// The LocationInfo of the line on which it is written.
#define KIV_HERE                                                                                     \
    (::kivunittesting::LocationInfo{::kivunittesting::QualifiedFunctionName(KIV_FUNCTION_SIGNATURE), \
                                    __FILE__, __LINE__})

/// Fails the running test, with the condition's text as written, unless the condition holds.
#define KIV_CHECK(condition) ((condition) ? void() : ::kivunittesting::ThrowTestFailure(#condition, KIV_HERE))
