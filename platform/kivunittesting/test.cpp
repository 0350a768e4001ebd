/*
 * Implements the walk through a tree of tests: a case hands itself to the visitor, and a suite
 * passes the visitor to its children between entering and leaving.
 */
#include <kivunittesting/test.h>

#include <cassert>
#include <utility>

namespace kivunittesting {

TestVisitor::~TestVisitor() = default;

Test::Test(std::string name) : name_(std::move(name)) {}

Test::~Test() = default;

TestCaseBase::TestCaseBase(const std::string& name) : Test(name) {}

bool TestCaseBase::Accept(TestVisitor& visitor) {
    return visitor.VisitCase(*this);
}

TestSuite::TestSuite(const std::string& name) : Test(name) {}

TestSuite::~TestSuite() = default;

bool TestSuite::Accept(TestVisitor& visitor) {
    visitor.EnterSuite(*this);
    bool allInOrder = true;
    // Unlike &&, &= still calls Accept after a failure, so no later test is skipped.
    for (const auto& test : tests_) allInOrder &= test->Accept(visitor);
    visitor.LeaveSuite(*this);
    return allInOrder;
}

void TestSuite::AddTest(Test* test) {
    assert(test);
    // Owned before push_back, which may throw while growing and would otherwise leak the test.
    std::unique_ptr<Test> owned{test};
    tests_.push_back(std::move(owned));
}

}  // namespace kivunittesting
