#pragma once

#include <mutex>

namespace kivcore::threads {

/// A mutex that its holder may lock again. Prefer ScopedLock to calling it directly.
class RecursiveMutex {
public:
    /// `site` names the caller, for whoever reads a stack in a debugger.
    void Lock([[maybe_unused]] const char* site) { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

/// Holds a RecursiveMutex until the end of the scope.
class ScopedLock {
public:
    ScopedLock(RecursiveMutex& mutex, const char* site) : mutex_(mutex) { mutex_.Lock(site); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    ~ScopedLock() { mutex_.Unlock(); }

private:
    RecursiveMutex& mutex_;
};

}  // namespace kivcore::threads
