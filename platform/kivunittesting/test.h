#pragma once

#include <kivcore/export.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kivunittesting {

class TestCaseBase;
class TestSuite;

/// Walks a tree of tests, depth first and in the order in which they were added.
class ZERIZIZERID_API TestVisitor {
public:
    virtual ~TestVisitor();

    virtual void EnterSuite(const TestSuite& suite) = 0;
    virtual void LeaveSuite(const TestSuite& suite) = 0;

    /// Returns whether the case is in order, which for a runner means that it passed.
    virtual bool VisitCase(TestCaseBase& testCase) = 0;
};

/// A named case or suite.
class ZERIZIZERID_API Test {
public:
    Test(const Test&) = delete;
    Test& operator=(const Test&) = delete;
    virtual ~Test();

    /// Shows `visitor` every case, and returns whether it found them all in order.
    virtual bool Accept(TestVisitor& visitor) = 0;

    const std::string& GetName() const { return name_; }

protected:
    explicit Test(std::string name);

private:
    std::string name_;
};

/// One test that can be run.
class ZERIZIZERID_API TestCaseBase : public Test {
public:
    explicit TestCaseBase(const std::string& name);

    bool Accept(TestVisitor& visitor) override;

    /// Returns when the test passes and throws when it fails.
    virtual void Run() = 0;
};

/// A case whose body is a member function. Every run gets a fresh fixture.
template <class Fixture>
class TestCase : public TestCaseBase {
public:
    using Body = void (Fixture::*)();

    TestCase(const std::string& name, Body body) : TestCaseBase(name), body_(body) {}

    void Run() override {
        // On the heap, since a fixture may hold whole sample blocks.
        const auto fixture = std::make_unique<Fixture>();
        body_(*fixture);
    }

private:
    std::function<void(Fixture&)> body_;
};

/// An ordered collection of cases and further suites, which it owns.
class ZERIZIZERID_API TestSuite : public Test {
public:
    explicit TestSuite(const std::string& name);
    TestSuite(const TestSuite&) = delete;
    TestSuite& operator=(const TestSuite&) = delete;
    ~TestSuite() override;

    bool Accept(TestVisitor& visitor) override;

    /// Takes ownership of `test`, which came from `new`.
    void AddTest(Test* test);

    /// Adds a TestCase that runs `body`.
    template <class Fixture>
    void AddCase(const std::string& name, void (Fixture::*body)()) {
        AddTest(new TestCase<Fixture>(name, body));
    }

private:
    std::vector<std::unique_ptr<Test>> tests_;
};

}  // namespace kivunittesting
