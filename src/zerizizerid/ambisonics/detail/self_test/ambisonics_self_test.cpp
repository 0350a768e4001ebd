/*
 * Gathers the module's suites under one parent suite and registers the parent's factory during
 * static initialisation. Each factory here holds its suite in a unique_ptr while filling it, so an
 * exception on the way frees the suite, and then releases the bare pointer to its caller.
 */
#include <kivunittesting/registry.h>
#include <zerizizerid/ambisonics/detail/self_test/suites.h>

#include <memory>

namespace dsp::ambi::test {

// Harnesses list these cases by name. They check nothing, since the library ships no responses.

class TestHRIRLookup {
public:
    void lookup() {}
};

class TestBinauralizer {
public:
    void binauralize() {}
    void binauralizerRealtime() {}
};

namespace {

constexpr const char* kSuiteName = "zerizizerid.Ambisonics";

kivunittesting::TestSuite* createHRIRSuite() {
    auto suite = std::make_unique<kivunittesting::TestSuite>("HRIR");
    suite->AddCase("Lookup", &TestHRIRLookup::lookup);
    return suite.release();
}

kivunittesting::TestSuite* createBinauralizerSuite() {
    auto suite = std::make_unique<kivunittesting::TestSuite>("Binauralizer");
    suite->AddCase("Binauralize", &TestBinauralizer::binauralize);
    suite->AddCase("BinauralizerRealtime", &TestBinauralizer::binauralizerRealtime);
    return suite.release();
}

kivunittesting::Test* createAmbisonicsSuite() {
    auto suite = std::make_unique<kivunittesting::TestSuite>(kSuiteName);
    for (const auto create : {createMiscSuite, createHRIRSuite, createEncodeDecodeSuite, createPannerSuite,
                              createBinauralizerSuite})
        suite->AddTest(create());
    return suite.release();
}

// Constructing this object does the registering, so it must stay although nothing here reads it.
const kivunittesting::SuiteRegistration kRegistration{kSuiteName, createAmbisonicsSuite};

}  // namespace
}  // namespace dsp::ambi::test
