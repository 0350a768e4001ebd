#pragma once

/// @file
/// The harness as a host sees it that loads the library at run time and looks its entry points up by
/// name. Only C types cross, so the host need not share the library's compiler or C++ runtime. Texts
/// are valid during the callback only.

#include <kivcore/export.h>

extern "C" {

using KivSuiteCallback = void (*)(void* context, const char* suiteName);

/// `failure` is null for a case that passed.
using KivResultCallback = void (*)(void* context, const char* casePath, const char* failure);

/// Reports the name of every registered suite, in alphabetical order.
ZERIZIZERID_API void KivListSuites(KivSuiteCallback onSuite, void* context);

/// Runs one suite, reports each of its cases, and returns how many failed. An unknown name counts as
/// one failed case.
ZERIZIZERID_API int KivRunSuite(const char* suiteName, KivResultCallback onResult, void* context);
}
