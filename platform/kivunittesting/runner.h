#pragma once

#include <kivcore/export.h>
#include <kivunittesting/test.h>

#include <string>
#include <vector>

namespace kivunittesting {

/// The outcome of one case.
struct TestResult {
    /// The names of its suites and its own, joined by "/".
    std::string path;

    /// What went wrong and where; empty when the case passed.
    std::string failure;

    bool Passed() const { return failure.empty(); }
};

/// Runs every case of `test`. An exception of any kind fails its case, and the others still run.
ZERIZIZERID_API std::vector<TestResult> RunTests(Test& test);

/// Runs a registered suite. An unknown name gives one failed result.
ZERIZIZERID_API std::vector<TestResult> RunSuite(const std::string& suiteName);

}  // namespace kivunittesting
