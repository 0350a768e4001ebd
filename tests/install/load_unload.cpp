// Loads and unloads the library a hundred times, as a host does that opens it for a job, and checks that it
// leaves no thread behind, starts none while loaded, and gives back the memory it took.
//
//     load_unload LIBRARY

#include "shared_library.h"

#include <kivunittesting/host_interface.h>

#if defined(_WIN32)
#include <tlhelp32.h>
#else
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 100;
constexpr int kSettledRound =
    10;  // By then the C runtime and the loader have made their one-off allocations.
#if defined(_WIN32)
// The C++ runtime inside the DLL sets up its locale and standard streams at each load and frees neither:
// some 1.6 kB a load, beyond our reach.
constexpr std::int64_t kRuntimeBytesPerLoad = 2048;
#else
constexpr std::int64_t kRuntimeBytesPerLoad = 0;
#endif
constexpr std::int64_t kHeapGrowthAllowed = 64 * 1024 + kRuntimeBytesPerLoad * (kRounds - kSettledRound);
// The suites that each round runs: they fill the library's shared caches, which its unloading must free.
const char* const kSuites[] = {"zerizizerid.FFTFiltTests", "zerizizerid.StatsTests"};

#if defined(_WIN32)
int CountThreads() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot take a snapshot of the threads");
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

// The busy blocks of every heap of the process, the C runtime's among them.
std::int64_t HeapBytesInUse() {
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    std::int64_t bytes = 0;
    for (const HANDLE heap : heaps) {
        if (!HeapLock(heap)) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
        HeapUnlock(heap);
    }
    return bytes;
}

bool StillLoaded(const std::string& path) {
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path.c_str(), &module) != 0;
}
#else
int CountThreads() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}

// Zero under the sanitizers, whose allocator glibc does not see; LeakSanitizer checks there instead.
std::int64_t HeapBytesInUse() {
    return static_cast<std::int64_t>(mallinfo2().uordblks);
}

bool StillLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}
#endif

// One host's job: load, list the suites, run two of them, unload. Returns the threads seen while loaded.
int RunOneJob(const std::string& path) {
    const SharedLibrary library{path};
    int suites = 0;
    library.Find<decltype(KivListSuites)>("KivListSuites")(
        [](void* count, const char*) { ++*static_cast<int*>(count); }, &suites);
    if (suites == 0) throw std::runtime_error("the library registered no suite");
    const auto runSuite = library.Find<decltype(KivRunSuite)>("KivRunSuite");
    for (const char* suite : kSuites)
        if (runSuite(
                suite, [](void*, const char*, const char*) {}, nullptr) != 0)
            throw std::runtime_error(std::string("the suite failed: ") + suite);
    return CountThreads();
}

bool Run(const std::string& path) {
    const int threadsBefore = CountThreads();
    int mostThreadsLoaded = 0;
    int mostThreadsAfter = 0;
    std::int64_t settledHeap = 0;
    for (int round = 1; round <= kRounds; ++round) {
        mostThreadsLoaded = std::max(mostThreadsLoaded, RunOneJob(path));
        mostThreadsAfter = std::max(mostThreadsAfter, CountThreads());
        if (round == kSettledRound) settledHeap = HeapBytesInUse();
    }
    const std::int64_t heapGrowth = HeapBytesInUse() - settledHeap;
    const bool unloaded = !StillLoaded(path);

    std::cout << "threads before " << threadsBefore << ", while loaded at most " << mostThreadsLoaded
              << ", after unloading at most " << mostThreadsAfter << "\n"
              << "heap in use after round " << kSettledRound << ": " << settledHeap << " bytes, after round "
              << kRounds << ": " << settledHeap + heapGrowth << " bytes\n"
              << "unloaded at the end: " << (unloaded ? "yes" : "no") << "\n";
    bool good = true;
    const auto require = [&good](bool held, const char* what) {
        if (!held) std::cerr << "load_unload: " << what << '\n';
        good = good && held;
    };
    require(mostThreadsLoaded == threadsBefore && mostThreadsAfter == threadsBefore,
            "the library started a thread");
    require(heapGrowth <= kHeapGrowthAllowed, "the heap grew from round to round");
    require(unloaded, "the library stayed in memory after its last unloading");
    return good;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: load_unload LIBRARY\n";
        return EXIT_FAILURE;
    }
    try {
        return Run(argv[1]) ? EXIT_SUCCESS : EXIT_FAILURE;
    } catch (const std::exception& error) {
        std::cerr << "load_unload: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
}
