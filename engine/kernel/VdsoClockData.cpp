#include "engine/kernel/VdsoClockData.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "engine/base/Units.h"
#include "engine/base/VersionedRead.h"

namespace engine {

namespace {

__extension__ typedef unsigned __int128 Wide;
__extension__ typedef __int128 SignedWide;

// The record's fields, at their offsets from its start.
constexpr std::size_t kSequenceAt = 0;
constexpr std::size_t kClockModeAt = 4;
constexpr std::size_t kCycleLastAt = 8;
// Then, with max_cycles 8 bytes later: mask, mult, shift, and the bases by clock id, 16 bytes
// each (seconds, shifted nanoseconds).
constexpr std::size_t kMaskAt = 16;
constexpr std::size_t kMaxCyclesSize = 8;
constexpr std::size_t kBaseSize = 16;
constexpr std::size_t kMonotonicClockId = 1;
// The narrowest counter a line can be for: the kernel's clock sources that a vDSO reads are
// 56 bits (aarch64's generic timer) or 64 (the time-stamp counter).
constexpr int kNarrowestMaskBits = 32;
// How long the kernel may leave its clock data unwritten: a tick or so, but an idle machine's
// timekeeping may wait far longer.
constexpr std::int64_t kLongestUpdateGapSeconds = 60;

template <typename T>
T Load(const unsigned char* page, std::size_t at) {
  return __atomic_load_n(reinterpret_cast<const T*>(page + at), __ATOMIC_RELAXED);
}

std::size_t FieldsAt(const VdsoClockLayout& layout) {
  return layout.Offset + kMaskAt + (layout.MaxCycles ? kMaxCyclesSize : 0);
}

std::uint32_t Sequence(const unsigned char* page, const VdsoClockLayout& layout) {
  return __atomic_load_n(reinterpret_cast<const std::uint32_t*>(page + layout.Offset + kSequenceAt),
                         __ATOMIC_ACQUIRE);
}

bool MaskPlausible(std::uint64_t mask) {
  // 2^n - 1, n >= kNarrowestMaskBits.
  return (mask & (mask + 1)) == 0 && (mask >> (kNarrowestMaskBits - 1)) != 0;
}

}  // namespace

std::int64_t VdsoMonotonicNanoseconds(const VdsoClockLine& line, std::uint64_t counter) {
  const std::uint64_t delta = (counter - line.CycleLast) & line.Mask;
  // A delta in the mask's upper half is a counter a little behind cycle_last.
  const bool behind = (delta & ~(line.Mask >> 1)) != 0;
  const SignedWide signedDelta =
      behind ? -static_cast<SignedWide>((line.CycleLast - counter) & line.Mask)
             : static_cast<SignedWide>(delta);
  const SignedWide shifted =
      signedDelta * line.Mult + static_cast<SignedWide>(line.ShiftedNanoseconds);
  // >> on a negative value rounds down, as the kernel's unsigned arithmetic does above zero. A
  // record read through the wrong layout may hold anything: the sum saturates rather than wraps.
  const SignedWide nanoseconds =
      static_cast<SignedWide>(line.Seconds) * kNanosecondsPerSecond + (shifted >> line.Shift);
  return static_cast<std::int64_t>(
      std::clamp<SignedWide>(nanoseconds, std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::max()));
}

long double VdsoRateHz(const VdsoClockLine& line) {
  return line.Mult == 0 ? 0.0L
                        : std::ldexp(static_cast<long double>(kNanosecondsPerSecond),
                                     static_cast<int>(line.Shift)) /
                              static_cast<long double>(line.Mult);
}

const std::uint32_t* VdsoClockModeWord(const unsigned char* page, const VdsoClockLayout& layout) {
  return reinterpret_cast<const std::uint32_t*>(page + layout.Offset + kClockModeAt);
}

std::optional<VdsoClockLine> ReadVdsoClockLine(const unsigned char* page,
                                               const VdsoClockLayout& layout) {
  const std::size_t fields = FieldsAt(layout);
  const std::size_t base = fields + 16 + kMonotonicClockId * kBaseSize;
  for (int attempt = 0; attempt < kVersionedReadAttempts; ++attempt) {
    VdsoClockLine line;
    line.Sequence = Sequence(page, layout);
    if ((line.Sequence & 1u) != 0) {
      continue;  // the kernel is writing it
    }
    line.CycleLast = Load<std::uint64_t>(page, layout.Offset + kCycleLastAt);
    line.Mask = Load<std::uint64_t>(page, fields);
    line.Mult = Load<std::uint32_t>(page, fields + 8);
    line.Shift = Load<std::uint32_t>(page, fields + 12);
    line.Seconds = Load<std::uint64_t>(page, base);
    line.ShiftedNanoseconds = Load<std::uint64_t>(page, base + 8);
    if (!VdsoClockLineCurrent(page, layout, line)) {
      continue;
    }
    if (line.Mult == 0 || line.Shift >= 64 || !MaskPlausible(line.Mask)) {
      return std::nullopt;
    }
    return line;
  }
  return std::nullopt;
}

bool VdsoClockLineCurrent(const unsigned char* page, const VdsoClockLayout& layout,
                          const VdsoClockLine& line) {
  std::atomic_thread_fence(std::memory_order_acquire);
  return Sequence(page, layout) == line.Sequence && (line.Sequence & 1u) == 0;
}

bool VdsoLayoutPlausible(const unsigned char* page, const VdsoClockLayout& layout,
                         std::int64_t monotonicNanoseconds) {
  const std::optional<VdsoClockLine> line = ReadVdsoClockLine(page, layout);
  if (!line) {
    return false;
  }
  const auto seconds = static_cast<std::int64_t>(line->Seconds);
  const std::int64_t clockSeconds = monotonicNanoseconds / kNanosecondsPerSecond;
  return seconds >= clockSeconds - kLongestUpdateGapSeconds && seconds <= clockSeconds;
}

}  // namespace engine
