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

/// ZERIZIZERID_VISIBLE_TYPE marks a class, defined whole in a header, that an exported template takes as
/// an argument. On ELF an instantiation is only as visible as its arguments, so without it the template's
/// members would stay hidden from hosts; a DLL exports them whatever the arguments.
#if !defined(_WIN32)
#define ZERIZIZERID_VISIBLE_TYPE __attribute__((visibility("default")))
#else
#define ZERIZIZERID_VISIBLE_TYPE
#endif

/// ZERIZIZERID_INTERNAL marks a class that an exported class declares but a detail header defines. On ELF a
/// nested class would otherwise take its outer class's visibility, and export members that no host can
/// reach; a DLL exports a nested class only when it is marked itself.
#if !defined(_WIN32)
#define ZERIZIZERID_INTERNAL __attribute__((visibility("hidden")))
#else
#define ZERIZIZERID_INTERNAL
#endif
