#pragma once
// The clocks' parameters as their readers see them: one straight line from the counter to
// CLOCK_MONOTONIC's timeline, anchored at a counter value, published under a version counter.
//
// Readers never write: they read the version, the fields and the counter, and take the result
// only when the version was even and is unchanged afterwards. The one writer (whoever holds the
// clocks' lock) makes the version odd, reads the counter for the new anchor, writes the fields
// and makes the version even again. Since the odd version is visible to every CPU before the
// writer's counter read, a reader whose counter read came later sees a changed version and
// retries; a reader that keeps the old line read the counter before the new anchor, where the two
// lines meet. So the clock never runs backwards across a change of line.

#include <sched.h>

#include <atomic>
#include <cstdint>

namespace engine {

struct ClockSegment {
  std::uint64_t AnchorCounter = 0;
  std::int64_t AnchorNanoseconds = 0;  // on CLOCK_MONOTONIC's timeline
  // Nanoseconds per cycle: a whole part and 64 fractional bits.
  std::uint64_t NanosecondsPerCycleWhole = 0;
  std::uint64_t NanosecondsPerCycleFraction = 0;
  // CLOCK_REALTIME - CLOCK_MONOTONIC, in nanoseconds.
  std::int64_t RealtimeOffset = 0;
  // From this counter value on, the line is stale and the reader asks for a new one.
  std::uint64_t ExpiresAtCounter = 0;
  // Whether the clocks read the counter at all; when not, they are clock_gettime.
  bool Counting = false;
};

// Nanoseconds on the segment's line at a counter value, before or after its anchor.
inline std::int64_t LineNanoseconds(const ClockSegment& segment, std::uint64_t counter) noexcept {
  __extension__ typedef unsigned __int128 Wide;
  const bool before = counter < segment.AnchorCounter;
  const std::uint64_t cycles =
      before ? segment.AnchorCounter - counter : counter - segment.AnchorCounter;
  const Wide fraction =
      (static_cast<Wide>(cycles) * segment.NanosecondsPerCycleFraction + (Wide{1} << 63)) >> 64;
  const auto span = static_cast<std::int64_t>(
      static_cast<Wide>(cycles) * segment.NanosecondsPerCycleWhole + fraction);
  return before ? segment.AnchorNanoseconds - span : segment.AnchorNanoseconds + span;
}

// What a reader got.
struct ClockReading {
  bool Current = false;   // false: the line is stale (or was never drawn); ask for a new one
  bool Counting = false;  // false: read clock_gettime instead
  std::int64_t MonotonicNanoseconds = 0;  // only when Current and Counting
  std::int64_t RealtimeOffset = 0;        // only when Current and Counting
};

class PublishedClock {
 public:
  constexpr PublishedClock() = default;

  // readCounter() reads the counter, fenced on both sides. No lock, no read-modify-write, no
  // write to shared memory.
  template <typename ReadCounter>
  [[gnu::always_inline]] ClockReading Read(ReadCounter readCounter) const noexcept {
    for (unsigned attempt = 1;; ++attempt) {
      const std::uint32_t before = version_.load(std::memory_order_acquire);
      if ((before & 1u) != 0) {
        if (attempt % 256 == 0) {
          sched_yield();  // the writer may have been preempted inside its short window
        }
        continue;
      }
      ClockSegment segment;
      segment.AnchorCounter = anchorCounter_.load(std::memory_order_relaxed);
      segment.AnchorNanoseconds = anchorNanoseconds_.load(std::memory_order_relaxed);
      segment.NanosecondsPerCycleWhole = whole_.load(std::memory_order_relaxed);
      segment.NanosecondsPerCycleFraction = fraction_.load(std::memory_order_relaxed);
      segment.RealtimeOffset = realtimeOffset_.load(std::memory_order_relaxed);
      segment.ExpiresAtCounter = expiresAtCounter_.load(std::memory_order_relaxed);
      segment.Counting = counting_.load(std::memory_order_relaxed);
      const std::uint64_t counter = readCounter();
      std::atomic_thread_fence(std::memory_order_acquire);
      if (VersionAfter(counter).load(std::memory_order_relaxed) != before) {
        continue;
      }
      ClockReading reading;
      reading.Current = counter < segment.ExpiresAtCounter;
      reading.Counting = segment.Counting;
      if (reading.Current && reading.Counting) {
        reading.MonotonicNanoseconds = LineNanoseconds(segment, counter);
        reading.RealtimeOffset = segment.RealtimeOffset;
      }
      return reading;
    }
  }

  // The writer's side; one writer at a time. make(counter) gives the new segment for the counter
  // value read after the version turned odd.
  template <typename ReadCounter, typename Make>
  void Publish(ReadCounter readCounter, Make make) {
    const std::uint32_t version = version_.load(std::memory_order_relaxed);
    version_.store(version + 1, std::memory_order_relaxed);
    // A full fence: the odd version is visible everywhere before the counter is read.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    written_ = make(readCounter());
    anchorCounter_.store(written_.AnchorCounter, std::memory_order_relaxed);
    anchorNanoseconds_.store(written_.AnchorNanoseconds, std::memory_order_relaxed);
    whole_.store(written_.NanosecondsPerCycleWhole, std::memory_order_relaxed);
    fraction_.store(written_.NanosecondsPerCycleFraction, std::memory_order_relaxed);
    realtimeOffset_.store(written_.RealtimeOffset, std::memory_order_relaxed);
    expiresAtCounter_.store(written_.ExpiresAtCounter, std::memory_order_relaxed);
    counting_.store(written_.Counting, std::memory_order_relaxed);
    version_.store(version + 2, std::memory_order_release);
  }

  // The version, read only once the counter has been: on x86-64 the load's address depends on
  // the counter's value, so the processor cannot take it earlier (cheaper than a fence after the
  // read); elsewhere the counter read itself orders what follows.
  const std::atomic<std::uint32_t>& VersionAfter(std::uint64_t counter) const noexcept {
#if defined(__x86_64__)
    std::uint64_t zero = counter;
    asm("and $0, %0" : "+r"(zero));
    return *reinterpret_cast<const std::atomic<std::uint32_t>*>(
        reinterpret_cast<const char*>(&version_) + zero);
#else
    static_cast<void>(counter);
    return version_;
#endif
  }

  // The segment last published; for the writer.
  const ClockSegment& Written() const noexcept {
    return written_;
  }

 private:
  // Everything a reader needs shares one cache line, written only when the line changes.
  alignas(64) std::atomic<std::uint32_t> version_{0};
  std::atomic<bool> counting_{false};
  std::atomic<std::uint64_t> anchorCounter_{0};
  std::atomic<std::int64_t> anchorNanoseconds_{0};
  std::atomic<std::uint64_t> whole_{0};
  std::atomic<std::uint64_t> fraction_{0};
  std::atomic<std::int64_t> realtimeOffset_{0};
  std::atomic<std::uint64_t> expiresAtCounter_{0};
  alignas(64) ClockSegment written_;
};

}  // namespace engine
