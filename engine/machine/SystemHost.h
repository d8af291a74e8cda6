#pragma once
// The real machine of the system this is built for: SystemHost, declared in the system's folder.

#if defined(_WIN32)
#include "engine/machine/windows/SystemHost.h"
#else
#include "engine/machine/linux/SystemHost.h"
#endif
