#include <kivunittesting/registry.h>

#include <memory>
#include <vector>

namespace dsp {

/// Only proves that the suite loads and that its fixture can be set up.
class ResampleTests {
public:
    void ResampleTest() {}

private:
    static constexpr std::size_t kInputFrames = 16384;

    std::vector<float> input_ = std::vector<float>(kInputFrames);
    std::vector<float> output_ = std::vector<float>(4 * kInputFrames);
};

namespace {

constexpr const char* kSuiteName = "zerizizerid.ResampleTests";

kivunittesting::Test* CreateSuite() {
    auto suite = std::make_unique<kivunittesting::TestSuite>(kSuiteName);
    suite->AddCase("ResampleTest", &ResampleTests::ResampleTest);
    return suite.release();
}

const kivunittesting::SuiteRegistration kRegistration{kSuiteName, CreateSuite};

}  // namespace
}  // namespace dsp
