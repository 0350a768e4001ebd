/*
 * Shares finished coefficient tables across the process through one mutex-guarded list, ordered
 * from newest to oldest.
 */
#include <zerizizerid/resample/detail/coeff_table_store.h>

#include <kivcore/recursive_mutex.h>

#include <algorithm>
#include <deque>

namespace dsp::detail {
namespace {

struct Cache {
    kivcore::threads::RecursiveMutex mutex;
    // Starts as 64 null pointers, so the length stays constant and pop_back() always has an entry
    // to drop. Lookups must therefore skip nulls.
    std::deque<std::shared_ptr<const CoeffTableStore>> newestFirst{kCachedTables};
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

}  // namespace

std::shared_ptr<const CoeffTableStore> FindInCache(const CoeffTableKey& key) {
    Cache& cache = TheCache();
    const kivcore::threads::ScopedLock lock{cache.mutex, "dsp::Resample FindInCache(...)"};
    const auto found = std::ranges::find_if(
        cache.newestFirst, [&](const auto& table) { return table && table->Key().Matches(key); });
    return found == cache.newestFirst.end() ? nullptr : *found;
}

void AddToCache(std::shared_ptr<const CoeffTableStore> table) {
    Cache& cache = TheCache();
    const kivcore::threads::ScopedLock lock{cache.mutex, "dsp::Resampled AddToCache(...)"};
    // This drops only the cache's own reference; a table still held elsewhere lives on.
    cache.newestFirst.pop_back();
    cache.newestFirst.push_front(std::move(table));
}

}  // namespace dsp::detail
