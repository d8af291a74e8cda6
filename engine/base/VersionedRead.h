#pragma once
// Reading a record that another party (the hypervisor, the kernel) rewrites while we read it,
// guarded by a version counter: the writer makes the counter odd (pvclock) or changes it (perf
// page) before it writes and moves it on after. A copy is consistent when the counter was even
// before and unchanged after.

#include <atomic>
#include <cstdint>
#include <optional>

namespace engine {

// Tries a bounded number of times, so that a writer that never finishes cannot hang the program.
inline constexpr int kVersionedReadAttempts = 10000;

// readVersion() returns the counter; readFields() copies the record. Returns the first
// consistent copy, or nothing when every attempt met a write in progress. requireEven: whether
// an odd counter marks a write in progress.
template <typename ReadVersion, typename ReadFields>
auto ReadUnderVersion(ReadVersion readVersion, ReadFields readFields, bool requireEven)
    -> std::optional<decltype(readFields())> {
  for (int attempt = 0; attempt < kVersionedReadAttempts; ++attempt) {
    const std::uint32_t before = readVersion();
    // The fences keep the compiler and the processor from moving the field reads outside the
    // two reads of the counter.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (requireEven && (before & 1u) != 0) {
      continue;
    }
    auto fields = readFields();
    std::atomic_thread_fence(std::memory_order_acquire);
    if (readVersion() == before) {
      return fields;
    }
  }
  return std::nullopt;
}

}  // namespace engine
