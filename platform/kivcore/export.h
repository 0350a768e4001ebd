#pragma once

/// @file
/// ZERIZIZERID_API marks what the shared library exports. Everything else is hidden.

#if !defined(_WIN32)
#define ZERIZIZERID_API __attribute__((visibility("default")))
#elif defined(ZERIZIZERID_BUILDING)
#define ZERIZIZERID_API __declspec(dllexport)
#elif defined(ZERIZIZERID_STATIC)
#define ZERIZIZERID_API
#else
#define ZERIZIZERID_API __declspec(dllimport)
#endif
