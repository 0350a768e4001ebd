/*
 * Runs a small suite of the kivunittesting framework from within GoogleTest and inspects what it
 * reports. CreateSuite builds a nested suite over Fixture, a registration object makes it known
 * under a name, and RunSuite returns one result per case. Two of the three cases fail on purpose.
 */
#include <kivunittesting/check.h>
#include <kivunittesting/registry.h>
#include <kivunittesting/runner.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace example {

class Fixture {
public:
    // Holds for the first call on an object only; a second call on the same one would count to 2
    // and fail.
    void NeedsAFreshFixture() { KIV_CHECK(++uses_ == 1); }
    // The text of this expression reappears in the expected failure message, 1.0f included, so
    // both must change together.
    void Fails() { KIV_CHECK(uses_ == 1.0f); }
    void Throws() { throw std::runtime_error("bad order"); }

private:
    int uses_ = 0;
};

}  // namespace example

namespace {

kivunittesting::Test* CreateSuite() {
    auto inner = std::make_unique<kivunittesting::TestSuite>("Inner");
    inner->AddCase("Fails", &example::Fixture::Fails);
    inner->AddCase("Throws", &example::Fixture::Throws);
    auto outer = std::make_unique<kivunittesting::TestSuite>("Outer");
    // After release() the pointer is null, so the inner cases have to be added before this line.
    outer->AddTest(inner.release());
    outer->AddCase("Passes", &example::Fixture::NeedsAFreshFixture);
    return outer.release();
}

const kivunittesting::SuiteRegistration kRegistration{"Outer", CreateSuite};
// A second registration under the same name, whose creator returns null. The expected three
// results show that it adds no case and does not hide the first.
const kivunittesting::SuiteRegistration kSecondRegistration{
    "Outer", []() -> kivunittesting::Test* { return nullptr; }};

TEST(BuiltInSuites, ReportEveryCaseAndGoOnAfterAFailure) {
    const auto results = kivunittesting::RunSuite("Outer");
    // Results come in the order of adding, nested suites included: Fails, Throws, then Passes. The
    // size is asserted first because the lines below index up to 2.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].path, "Outer/Inner/Fails");
    EXPECT_NE(results[0].failure.find("unit_testing_test.cpp:"), std::string::npos);
    EXPECT_TRUE(results[0].failure.ends_with(": example::Fixture::Fails: uses_ == 1.0f"))
        << results[0].failure;
    EXPECT_EQ(results[1].failure, "exception: bad order");
    EXPECT_EQ(results[2].path, "Outer/Passes");
    EXPECT_TRUE(results[2].Passed());
}

TEST(BuiltInSuites, EveryRunGetsAFreshFixture) {
    // One test case object is run twice, so the fixture has to be renewed per run rather than per
    // object.
    kivunittesting::TestCase<example::Fixture> testCase{"Twice", &example::Fixture::NeedsAFreshFixture};
    testCase.Run();
    EXPECT_NO_THROW(testCase.Run());
}

}  // namespace
