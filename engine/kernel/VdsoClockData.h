#pragma once
// The kernel's own conversion of the counter to CLOCK_MONOTONIC, as its vDSO computes
// clock_gettime: the clock data the kernel maps into every process (its struct vdso_clock, once
// struct vdso_data). Between two timekeeping updates, CLOCK_MONOTONIC at a counter value c is
//
//   seconds * 1e9 + ((((c - cycle_last) & mask) * mult + shifted_nanoseconds) >> shift)
//
// The struct is the kernel's private business, not an ABI: its place in the page and its fields
// have moved between versions. So a layout here is only a guess until a reading through it agrees
// with clock_gettime (see ReadAgreedKernelClock), and a guess that does not is refused, never read.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/kernel/PvclockPage.h"

namespace engine {

// Where the conversion for CLOCK_MONOTONIC sits in the page.
struct VdsoClockLayout {
  std::size_t Offset = 0;  // of the first clock's record (the high-resolution one)
  bool MaxCycles = false;  // whether a max_cycles field follows cycle_last (overflow protection)
};

// The layouts kernels have used, most recent first: the record at the page's start (6.15 on,
// whose data store opens with the clock records), or 128 bytes in (x86 from 5.3 to 6.14), each
// with or without max_cycles.
inline constexpr VdsoClockLayout kVdsoClockLayouts[] = {
    {0, true},
    {0, false},
    {128, true},
    {128, false},
};

// One copy of the conversion, taken between two timekeeping updates.
struct VdsoClockLine {
  std::uint32_t Sequence = 0;
  std::uint64_t CycleLast = 0;
  std::uint64_t Mask = 0;
  std::uint32_t Mult = 0;
  std::uint32_t Shift = 0;
  std::uint64_t Seconds = 0;
  std::uint64_t ShiftedNanoseconds = 0;
};

// CLOCK_MONOTONIC on the line at a counter value, in nanoseconds, rounded down as the kernel
// rounds; a counter value below cycle_last (read on a CPU a little behind) counts back from it.
std::int64_t VdsoMonotonicNanoseconds(const VdsoClockLine& line, std::uint64_t counter);
// The line's rate, in counter cycles per second of CLOCK_MONOTONIC: 2^shift * 1e9 / mult.
long double VdsoRateHz(const VdsoClockLine& line);

// The word of the record that names the kernel's clock mode (which clock its vDSO reads): it
// changes when the kernel switches its clock source.
const std::uint32_t* VdsoClockModeWord(const unsigned char* page, const VdsoClockLayout& layout);

// A consistent copy of the line through layout: the record's sequence even before and unchanged
// after. Empty when the kernel kept rewriting it, or when what the layout finds cannot be a line
// (no multiplier, a shift of 64 or more, a mask that is not 2^n - 1 with n >= 32).
std::optional<VdsoClockLine> ReadVdsoClockLine(const unsigned char* page,
                                               const VdsoClockLayout& layout);

// Whether the sequence of the record the line was read from is still the line's: no timekeeping
// update since.
bool VdsoClockLineCurrent(const unsigned char* page, const VdsoClockLayout& layout,
                          const VdsoClockLine& line);

// Whether layout is plausibly where the kernel keeps its clock, whatever the clock source: a line
// whose seconds are CLOCK_MONOTONIC's seconds (the kernel's own, outside any time namespace), or
// a little behind. Enough to watch its clock-mode
// word; not enough to read the line, which ReadAgreedKernelClock checks against the clock itself.
bool VdsoLayoutPlausible(const unsigned char* page, const VdsoClockLayout& layout,
                         std::int64_t monotonicNanoseconds);

// The kernel's CLOCK_MONOTONIC for a counter value read now, and the rate of its conversion there.
struct KernelClockReading {
  std::uint64_t Counter = 0;
  std::int64_t MonotonicNanoseconds = 0;
  long double RateHz = 0;
};

// The counter's values as the cycles of the kernel's clock source: the counter itself under tsc.
struct CounterAsCycles {
  std::uint64_t operator()(std::uint64_t counter) const { return counter; }
  bool Current() const { return true; }
  long double CyclesPerCount() const { return 1; }
};

// Under kvm-clock the clock source's cycles are kvm-clock's nanoseconds, which the hypervisor's
// record gives for a counter value (as of one snapshot of it).
class PvclockCycles {
 public:
  PvclockCycles(const volatile PvclockTimeInfo& record, const PvclockSnapshot& copy)
      : record_(record), copy_(copy) {}
  std::uint64_t operator()(std::uint64_t counter) const {
    return PvclockNanoseconds(copy_, counter);
  }
  bool Current() const { return PvclockSnapshotCurrent(record_, copy_); }
  long double CyclesPerCount() const { return 1e9L / PvclockRateHz(copy_.Scaling); }

 private:
  const volatile PvclockTimeInfo& record_;
  PvclockSnapshot copy_;
};

// The line through layout, checked against the kernel's clock itself: a counter read, a clock
// read (readClock(), CLOCK_MONOTONIC in nanoseconds), a counter read, all between two timekeeping
// updates (and, under kvm-clock, two rewrites of the hypervisor's record); the clock's value must
// lie on the line between the two counter values, as it does exactly when the kernel computes it
// from this counter through this record. The reading at the second counter value; empty when the
// clock disagrees (another clock source, another layout) or the kernel kept updating.
// monotonicOffset: a time namespace's offset of CLOCK_MONOTONIC (TimeNamespace.h), which the
// kernel's line does not hold: the clock must lie on the line that far on, and the reading is on
// the namespace's clock.
template <typename ReadCounter, typename ReadClock, typename Cycles = CounterAsCycles>
std::optional<KernelClockReading> ReadAgreedKernelClock(
    const unsigned char* page, const VdsoClockLayout& layout, ReadCounter readCounter,
    ReadClock readClock, const Cycles& cycles = {}, std::int64_t monotonicOffset = 0) {
  constexpr int kAttempts = 4;  // a timekeeping update falls inside one in thousands
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::optional<VdsoClockLine> line = ReadVdsoClockLine(page, layout);
    if (!line) {
      return std::nullopt;
    }
    const std::uint64_t before = readCounter();
    const std::int64_t clock = readClock();
    const std::uint64_t after = readCounter();
    if (!VdsoClockLineCurrent(page, layout, *line) || !cycles.Current()) {
      continue;
    }
    const std::int64_t low = VdsoMonotonicNanoseconds(*line, cycles(before)) + monotonicOffset;
    const std::int64_t high = VdsoMonotonicNanoseconds(*line, cycles(after)) + monotonicOffset;
    if (clock < low || clock > high) {
      return std::nullopt;
    }
    return KernelClockReading{after, high, VdsoRateHz(*line) / cycles.CyclesPerCount()};
  }
  return std::nullopt;
}

}  // namespace engine
