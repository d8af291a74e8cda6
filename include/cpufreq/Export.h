#pragma once
// Marks what the library offers its callers. Everything else in it is hidden, so a caller can rely
// on nothing but what these headers declare, and the shared library's symbol table stays the API.

#if defined(__GNUC__) || defined(__clang__)
#define CPUFREQ_API __attribute__((visibility("default")))
#else
#define CPUFREQ_API
#endif
