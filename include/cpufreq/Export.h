#pragma once
// Marks what the library offers its callers. Everything else in it is hidden, so a caller can rely
// on nothing but what these headers declare, and the shared library's symbol table stays the API.
//
// Windows: the library's own sources export what is marked (CPUFREQ_BUILDING), a program that
// links the DLL imports it (CPUFREQ_SHARED, which the CMake package and the pkg-config file set
// for the DLL), and a program that links the static library needs neither.

#include "cpufreq/Platform.h"

#if CPUFREQ_WINDOWS
#if defined(CPUFREQ_BUILDING)
#define CPUFREQ_API __declspec(dllexport)
#elif defined(CPUFREQ_SHARED)
#define CPUFREQ_API __declspec(dllimport)
#else
#define CPUFREQ_API
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define CPUFREQ_API __attribute__((visibility("default")))
#else
#define CPUFREQ_API
#endif
