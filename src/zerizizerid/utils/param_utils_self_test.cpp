/*
 * Pins the switch and rounding rules at their thresholds, then hands the cases to the test
 * framework. A namespace-scope registration object pairs the suite's name with a factory, and the
 * factory binds each case to a member function of the fixture class.
 */
#include <kivunittesting/check.h>
#include <kivunittesting/registry.h>
#include <zerizizerid/utils/param_utils.h>

#include <memory>

namespace dsp {

class ParamUtilsTests {
public:
    void IsTrueIsFalseTest() {
        KIV_CHECK(false == ParamUtils::IsTrue(0.0f));
        KIV_CHECK(true == ParamUtils::IsFalse(0.0f));
        // 0.49 and 0.5 bracket the threshold, so a comparison with > instead of >= would fail
        // here.
        KIV_CHECK(false == ParamUtils::IsTrue(0.49f));
        KIV_CHECK(true == ParamUtils::IsFalse(0.49f));
        KIV_CHECK(true == ParamUtils::IsTrue(0.5f));
        KIV_CHECK(false == ParamUtils::IsFalse(0.5f));
        KIV_CHECK(true == ParamUtils::IsTrue(1.0f));
        KIV_CHECK(false == ParamUtils::IsFalse(1.0f));
    }

    void DiscretizeTest() {
        KIV_CHECK(0.0f == ParamUtils::Discretize(0.0f));
        KIV_CHECK(0.0f == ParamUtils::Discretize(0.49f));
        KIV_CHECK(1.0f == ParamUtils::Discretize(0.5f));
        KIV_CHECK(1.0f == ParamUtils::Discretize(1.0f));
        KIV_CHECK(1.0f == ParamUtils::Discretize(1.49f));
        KIV_CHECK(2.0f == ParamUtils::Discretize(1.5f));
        KIV_CHECK(2.0f == ParamUtils::Discretize(2.0f));
    }
};

namespace {

constexpr const char* kSuiteName = "zerizizerid.ParamUtilsTests";

kivunittesting::Test* CreateSuite() {
    auto suite = std::make_unique<kivunittesting::TestSuite>(kSuiteName);
    suite->AddCase("IsTrueIsFalseTest", &ParamUtilsTests::IsTrueIsFalseTest);
    suite->AddCase("DiscretizeTest", &ParamUtilsTests::DiscretizeTest);
    // The unique_ptr frees the suite if AddCase() throws; release() then lets it outlive this
    // function.
    return suite.release();
}

const kivunittesting::SuiteRegistration kRegistration{kSuiteName, CreateSuite};

}  // namespace
}  // namespace dsp
