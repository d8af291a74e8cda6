#pragma once
// Marks what the library offers its callers. Everything else in it is hidden, so a caller can rely
// on nothing but what these headers declare, and the shared library's symbol table stays the API.
//
// Windows: the library's own sources export what is marked (TSCRATE_BUILDING), a program that
// links the DLL imports it (TSCRATE_SHARED, which the CMake package and the pkg-config file set
// for the DLL), and a program that links the static library needs neither.

#include "tscrate/Platform.h"

#if TSCRATE_WINDOWS
#if defined(TSCRATE_BUILDING)
#define TSCRATE_API __declspec(dllexport)
#elif defined(TSCRATE_SHARED)
#define TSCRATE_API __declspec(dllimport)
#else
#define TSCRATE_API
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define TSCRATE_API __attribute__((visibility("default")))
#else
#define TSCRATE_API
#endif
