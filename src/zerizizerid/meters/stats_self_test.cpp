#include <kivunittesting/registry.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace dsp {

/// Hosts know this suite and its case by name. The case only sets its buffers up and frees them: the
/// analyser's measurements are checked in tests/meters.
class StatsTests {
public:
    void StatsTest() {}

private:
    static constexpr std::size_t kBlockSize = 16384;

    std::vector<float> block_ = std::vector<float>(kBlockSize);
    std::vector<float> oversampled_ = std::vector<float>(4 * kBlockSize);
};

namespace {

constexpr const char* kSuiteName = "zerizizerid.StatsTests";

kivunittesting::Test* CreateSuite() {
    auto suite = std::make_unique<kivunittesting::TestSuite>(kSuiteName);
    suite->AddCase("StatsTest", &StatsTests::StatsTest);
    return suite.release();
}

const kivunittesting::SuiteRegistration kRegistration{kSuiteName, CreateSuite};

}  // namespace
}  // namespace dsp
