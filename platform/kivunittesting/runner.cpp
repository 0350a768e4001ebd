/*
 * Runs a tree of tests and collects one result for each case. While the tree is walked, the
 * visitor keeps the names of the enclosing suites as a prefix for the paths. RunSuite has the
 * registry build the suite and keeps it alive until the results are complete.
 */
#include <kivunittesting/runner.h>

#include <kivunittesting/check.h>
#include <kivunittesting/registry.h>

#include <exception>
#include <utility>

namespace kivunittesting {
namespace {

std::string Describe(const TestFailure& failure) {
    const LocationInfo& where = failure.GetLocation();
    return where.file + ":" + std::to_string(where.line) + ": " + where.function + ": " + failure.what();
}

// TestFailure is caught before its base std::exception, or the location would be lost. Every
// failure text is non-empty, since an empty one means that the case passed.
std::string RunForFailure(TestCaseBase& testCase) {
    try {
        testCase.Run();
        return {};
    } catch (const TestFailure& failure) {
        return Describe(failure);
    } catch (const std::exception& error) {
        return std::string("exception: ") + error.what();
    } catch (...) {
        return "unknown exception";
    }
}

class Runner final : public TestVisitor {
public:
    void EnterSuite(const TestSuite& suite) override { path_ += suite.GetName() + "/"; }
    void LeaveSuite(const TestSuite& suite) override {
        // Drops the name and its slash: leaving "b" cuts "a/b/" from 4 characters to 4 - 1 - 1 =
        // 2, "a/".
        path_.resize(path_.size() - suite.GetName().size() - 1);
    }

    bool VisitCase(TestCaseBase& testCase) override {
        results_.push_back({path_ + testCase.GetName(), RunForFailure(testCase)});
        return results_.back().Passed();
    }

    std::vector<TestResult> TakeResults() { return std::move(results_); }

private:
    std::string path_;
    std::vector<TestResult> results_;
};

}  // namespace

std::vector<TestResult> RunTests(Test& test) {
    Runner runner;
    test.Accept(runner);
    return runner.TakeResults();
}

std::vector<TestResult> RunSuite(const std::string& suiteName) {
    const auto suite = TestRegistry::CreateSuite(suiteName);
    if (!suite) return {{suiteName, "no such suite"}};
    return RunTests(*suite);
}

}  // namespace kivunittesting
