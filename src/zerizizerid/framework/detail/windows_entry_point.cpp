#if defined(_WIN32)

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#if defined(__GLIBCXX__)
// Frees the emergency pool that the C++ runtime allocates for throwing when memory runs out.
namespace __gnu_cxx {
void __freeres() noexcept;
}
#endif

// The library keeps nothing for each thread, so it need not hear of the host's threads coming and going.
//
// The C++ runtime is linked into the library, so each load brings its own copy, whose exception pool
// (some 70 kB) nothing frees: a host that loads and unloads the library would lose that much each time.
// At process exit (`reserved` set) the system takes everything back anyway.
extern "C" BOOL WINAPI DllMain(HINSTANCE library, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(library);
#if defined(__GLIBCXX__)
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) __gnu_cxx::__freeres();
#endif
    return TRUE;
}

#endif
