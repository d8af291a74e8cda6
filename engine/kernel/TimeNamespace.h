#pragma once
// A time namespace's offset of CLOCK_MONOTONIC (Linux 5.6 on; `unshare --time`, a container with
// its own time): the clock a process reads there is the kernel's own plus the offset, while the
// kernel's clock data, the line the vDSO converts the counter through, holds the kernel's own.
// The offsets are in /proc/self/timens_offsets, a line per clock: its name (or number), the
// seconds and the nanoseconds, e.g. "monotonic      86400         0".

#include <cstdint>
#include <string>

#include "engine/base/Readout.h"
#include "engine/kernel/FileReader.h"

namespace engine {

inline constexpr const char* kTimeNamespaceOffsetsPath = "/proc/self/timens_offsets";

// CLOCK_MONOTONIC's offset, in nanoseconds, from the file's text; empty with the reason when no
// well-formed line gives it.
Readout<std::int64_t> ParseMonotonicOffset(const std::string& text);

// The offset of this process's namespace: 0 where the file is missing (a kernel without time
// namespaces, where none can be in force); empty with the reason when the file says nothing
// readable.
Readout<std::int64_t> ReadMonotonicOffset(FileReader& files);

}  // namespace engine
