#pragma once
// The platforms the library is built for, named once, each 1 or 0: the processor's architecture
// (x86-64, aarch64, or another, whose counter the library does not read) and the system (Windows,
// or else Linux).

#if defined(__x86_64__)
#define TSCRATE_X86_64 1
#else
#define TSCRATE_X86_64 0
#endif

#if defined(__aarch64__)
#define TSCRATE_AARCH64 1
#else
#define TSCRATE_AARCH64 0
#endif

#if defined(_WIN32)
#define TSCRATE_WINDOWS 1
#else
#define TSCRATE_WINDOWS 0
#endif
