#pragma once

#include <kivcore/export.h>
#include <kivunittesting/test.h>

#include <memory>
#include <string>
#include <vector>

namespace kivunittesting {

/// Builds a new suite, which the caller owns.
using TestFactory = Test* (*)();

/// The process-wide list of built-in suites. Usable from any thread and from static initialisers.
class ZERIZIZERID_API TestRegistry {
public:
    /// Makes a suite known. A name that is already taken keeps its first factory.
    static void RegisterTest(const std::string& suiteName, TestFactory factory);

    /// In alphabetical order.
    static std::vector<std::string> GetSuiteNames();

    /// A new instance of the named suite, or null when there is none.
    static std::unique_ptr<Test> CreateSuite(const std::string& suiteName);
};

/// Registers a suite at load, when defined at namespace scope beside the suite's factory:
///
///     const kivunittesting::SuiteRegistration kRegistration{kSuiteName, CreateSuite};
struct SuiteRegistration {
    SuiteRegistration(const char* suiteName, TestFactory factory) {
        TestRegistry::RegisterTest(suiteName, factory);
    }
};

}  // namespace kivunittesting
