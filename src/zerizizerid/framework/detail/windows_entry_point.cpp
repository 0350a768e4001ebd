#if defined(_WIN32)

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The library keeps nothing for each thread, so it need not hear of the host's threads coming and going.
extern "C" BOOL WINAPI DllMain(HINSTANCE library, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(library);
    return TRUE;
}

#endif
