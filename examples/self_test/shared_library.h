/*
 * Hides the dynamic loaders of Windows and of POSIX systems behind the same four private helpers,
 * so the public part is written once. The constructor opens the library, Find looks up its
 * exports, and the destructor unloads it. Pointers from Find are valid only while the object
 * lives.
 */
#pragma once

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <stdexcept>
#include <string>

/// A library loaded at run time, and unloaded with this object. Failures throw std::runtime_error.
class SharedLibrary {
public:
    explicit SharedLibrary(const std::string& path) : handle_(Open(path.c_str())) {
        // A constructor that throws leaves no object to destroy, so Close never gets a null
        // handle.
        if (!handle_) throw std::runtime_error("cannot load " + path + ": " + LastError());
    }

    // A copy would unload the same handle a second time.
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    ~SharedLibrary() { Close(); }

    // Function is a function type, not a pointer type. Nothing checks it against the export, so
    // the caller must name the right one.
    template <class Function>
    Function* Find(const std::string& name) const {
        void* address = Address(name.c_str());
        if (!address) throw std::runtime_error("the library does not export " + name);
        return reinterpret_cast<Function*>(address);
    }

private:
#if defined(_WIN32)
    static HMODULE Open(const char* path) {
        return LoadLibraryA(path);
    }
    static std::string LastError() {
        return "error " + std::to_string(GetLastError());
    }
    void* Address(const char* name) const {
        return reinterpret_cast<void*>(GetProcAddress(handle_, name));
    }
    void Close() {
        FreeLibrary(handle_);
    }

    HMODULE handle_;
#else
    static void* Open(const char* path) {
        // RTLD_NOW resolves the symbols at once, so a missing one fails here and not in a later
        // call.
        return dlopen(path, RTLD_NOW | RTLD_LOCAL);
    }
    static std::string LastError() {
        return dlerror();
    }
    void* Address(const char* name) const {
        return dlsym(handle_, name);
    }
    void Close() {
        dlclose(handle_);
    }

    void* handle_;
#endif
};
