/*
 * Adapts the registry and the runner to plain C callbacks, lending each one pointers into strings
 * that live only as long as the loop.
 */
#include <kivunittesting/host_interface.h>

#include <kivunittesting/registry.h>
#include <kivunittesting/runner.h>

void KivListSuites(KivSuiteCallback onSuite, void* context) {
    for (const auto& name : kivunittesting::TestRegistry::GetSuiteNames()) onSuite(context, name.c_str());
}

int KivRunSuite(const char* suiteName, KivResultCallback onResult, void* context) {
    int failures = 0;
    // The whole suite has finished before the first callback, because RunSuite returns complete
    // results.
    for (const auto& result : kivunittesting::RunSuite(suiteName)) {
        if (!result.Passed()) ++failures;
        onResult(context, result.path.c_str(), result.Passed() ? nullptr : result.failure.c_str());
    }
    return failures;
}
