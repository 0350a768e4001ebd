/*
 * Keeps one process-wide map from suite name to factory, guarded by a mutex. Registration fills
 * it, and later callers list its names or have a new suite built from it.
 */
#include <kivunittesting/registry.h>

#include <cassert>
#include <map>
#include <mutex>

namespace kivunittesting {
namespace {

class Factories {
public:
    // Built on first use, because suites register from static initialisers in any order.
    static Factories& Instance() {
        static Factories instance;
        return instance;
    }

    void Add(const std::string& name, TestFactory factory) {
        const std::scoped_lock lock{mutex_};
        // emplace leaves an existing entry alone, which is how a taken name keeps its first
        // factory.
        byName_.emplace(name, factory);
    }

    TestFactory Find(const std::string& name) const {
        const std::scoped_lock lock{mutex_};
        const auto found = byName_.find(name);
        return found == byName_.end() ? nullptr : found->second;
    }

    std::vector<std::string> Names() const {
        const std::scoped_lock lock{mutex_};
        // Copied under the lock, so the caller can walk the list while other threads register. The
        // map's own order makes it alphabetical.
        std::vector<std::string> names;
        names.reserve(byName_.size());
        for (const auto& entry : byName_) names.push_back(entry.first);
        return names;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, TestFactory> byName_;
};

}  // namespace

void TestRegistry::RegisterTest(const std::string& suiteName, TestFactory factory) {
    assert(factory);
    Factories::Instance().Add(suiteName, factory);
}

std::vector<std::string> TestRegistry::GetSuiteNames() {
    return Factories::Instance().Names();
}

std::unique_ptr<Test> TestRegistry::CreateSuite(const std::string& suiteName) {
    // Find gives the lock back before the factory runs, so a factory may itself use the registry
    // without deadlock.
    const TestFactory factory = Factories::Instance().Find(suiteName);
    return std::unique_ptr<Test>(factory ? factory() : nullptr);
}

}  // namespace kivunittesting
