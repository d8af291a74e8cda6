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
//
// The fast way (TryRead) is a handful of instructions beside the counter read: a fixed-point
// multiply with a fixed shift, one comparison for the version, one for the line's expiry and one
// for the two watched words. Anything else (a stale line, a writer at work, a line that is not
// counting) is left to Read, the slow way.

#include <atomic>
#include <cstdint>

#include "engine/machine/Processor.h"

namespace engine {

// Nanoseconds per cycle are published as Multiplier / 2^kLineShift.
inline constexpr int kLineShift = 40;

struct ClockSegment {
  std::uint64_t AnchorCounter = 0;
  std::int64_t AnchorNanoseconds = 0;  // on CLOCK_MONOTONIC's timeline
  std::int64_t Multiplier = 0;         // nanoseconds per cycle, times 2^kLineShift
  // CLOCK_REALTIME - CLOCK_MONOTONIC, in nanoseconds.
  std::int64_t RealtimeOffset = 0;
  // From this counter value on, the line is stale and the reader asks for a new one.
  std::uint64_t ExpiresAtCounter = 0;
  // A word that changes when the counter's scaling may have (the version of kvm-clock's page), and
  // its value when the line was drawn: once they differ the line is stale. Null: nothing watched.
  const std::uint32_t* Watched = nullptr;
  std::uint32_t WatchedValue = 0;
  // A second word, that changes when the kernel switches its clock source (its clock data's
  // mode), and its value when the line was drawn. Null: nothing watched.
  const std::uint32_t* SourceWord = nullptr;
  std::uint32_t SourceWordValue = 0;
  // Whether the clocks read the counter at all; when not, they are clock_gettime, but never below
  // AnchorNanoseconds: the last counting line's reading where it stopped, which its readers may
  // have seen while CLOCK_MONOTONIC was still behind it.
  bool Counting = false;
};

// Nanoseconds on a line at a counter value, before or after its anchor; rounded down, so that a
// later counter value never gives fewer nanoseconds.
[[gnu::always_inline]] inline std::int64_t LineNanoseconds(std::uint64_t anchorCounter,
                                                           std::int64_t anchorNanoseconds,
                                                           std::int64_t multiplier,
                                                           std::uint64_t counter) noexcept {
  __extension__ typedef __int128 Wide;
  const auto cycles = static_cast<std::int64_t>(counter - anchorCounter);
  return anchorNanoseconds +
         static_cast<std::int64_t>((static_cast<Wide>(cycles) * multiplier) >> kLineShift);
}

inline std::int64_t LineNanoseconds(const ClockSegment& segment, std::uint64_t counter) noexcept {
  return LineNanoseconds(segment.AnchorCounter, segment.AnchorNanoseconds, segment.Multiplier,
                         counter);
}

// What a reader got.
struct ClockReading {
  bool Current = false;   // false: the line is stale (or was never drawn); ask for a new one
  bool Counting = false;  // false: read clock_gettime instead
  std::int64_t MonotonicNanoseconds = 0;  // only when Current and Counting
  std::int64_t RealtimeOffset = 0;        // only when Current and Counting
  // Only when Current and not Counting: CLOCK_MONOTONIC is to be read no lower than this.
  std::int64_t FloorNanoseconds = 0;
};

// How many times a reader draws a line anew before it gives up and reads the system's clock.
inline constexpr int kRefreshAttempts = 64;

// A current reading for the clocks' slow way: read() as it is and, while the line is not current,
// refresh() (which draws a line, false when it cannot) and read() again, up to attempts times. A
// line can be stale again by the time its writer reads it, when the thread was kept from running
// right after drawing it; the system's clock read in its place may lie ahead of the line, whose
// next readings would then go back. So only a line that cannot be drawn leaves the reading stale.
template <typename Read, typename Refresh>
ClockReading CurrentReading(Read read, Refresh refresh, int attempts = kRefreshAttempts) {
  ClockReading reading = read();
  for (int attempt = 0; !reading.Current && attempt < attempts && refresh(); ++attempt) {
    reading = read();
  }
  return reading;
}

// The steady clocks' reading from a reading of the line and, for a line that does not count, the
// value of CLOCK_MONOTONIC read after it: that value, raised to the floor the last counting line
// left, so that the clocks do not go back where they stop reading the counter.
inline std::int64_t SteadyNanoseconds(const ClockReading& reading, std::int64_t monotonic) {
  if (reading.Current && reading.Counting) {
    return reading.MonotonicNanoseconds;
  }
  return reading.Current && monotonic < reading.FloorNanoseconds ? reading.FloorNanoseconds
                                                                 : monotonic;
}

// system_clock's reading from a reading of the line and, for a line that does not count, the
// value of CLOCK_REALTIME read after it: the line's nanoseconds on CLOCK_MONOTONIC's timeline
// carried over to CLOCK_REALTIME's by the offset published with them.
inline std::int64_t RealtimeNanoseconds(const ClockReading& reading, std::int64_t realtime) {
  return reading.Current && reading.Counting ? reading.MonotonicNanoseconds + reading.RealtimeOffset
                                             : realtime;
}

// The two fences the line's writer and readers need, in one place, so that a test can see where
// they fall (BasicPublishedClock's second argument).
struct ProcessorFences {
  // Every earlier store visible to every CPU before any later load: the writer's odd version
  // before its counter read.
  static void Full() noexcept { std::atomic_thread_fence(std::memory_order_seq_cst); }
  // No later load taken before an earlier one: a reader's version check after its counter read.
  static void Acquire() noexcept { std::atomic_thread_fence(std::memory_order_acquire); }
};

template <typename Fences = ProcessorFences>
class BasicPublishedClock {
 public:
  constexpr BasicPublishedClock() = default;

  // One attempt at a reading on a current, counting line: true with the nanoseconds (and, when
  // asked, CLOCK_REALTIME's offset), false when the slow way must decide. readCounter() reads the
  // counter, ordered as the caller needs. No lock, no read-modify-write, no write to memory.
  template <bool WithRealtime, typename ReadCounter>
  [[gnu::always_inline]] bool TryRead(ReadCounter readCounter, std::int64_t& monotonic,
                                      std::int64_t& realtimeOffset) const noexcept {
    const std::uint32_t before = version_.load(std::memory_order_acquire);
    const std::uint64_t anchorCounter = anchorCounter_.load(std::memory_order_relaxed);
    const std::int64_t anchorNanoseconds = anchorNanoseconds_.load(std::memory_order_relaxed);
    const std::int64_t multiplier = multiplier_.load(std::memory_order_relaxed);
    const std::uint64_t expires = expiresAtCounter_.load(std::memory_order_relaxed);
    const std::uint32_t* const watched = watched_.load(std::memory_order_relaxed);
    const std::uint32_t watchedValue = watchedValue_.load(std::memory_order_relaxed);
    const std::uint32_t* const sourceWord = sourceWord_.load(std::memory_order_relaxed);
    const std::uint32_t sourceWordValue = sourceWordValue_.load(std::memory_order_relaxed);
    if constexpr (WithRealtime) {
      realtimeOffset = realtimeOffset_.load(std::memory_order_relaxed);
    }
    const std::uint64_t counter = readCounter();
    Fences::Acquire();
    const std::uint32_t after = VersionAfter(counter).load(std::memory_order_relaxed);
    if (((__atomic_load_n(watched, __ATOMIC_RELAXED) ^ watchedValue) |
         (__atomic_load_n(sourceWord, __ATOMIC_RELAXED) ^ sourceWordValue)) != 0) [[unlikely]] {
      return false;
    }
    // An odd version never equals the even one that follows it.
    if ((before & ~1u) != after) [[unlikely]] {
      return false;
    }
    if (counter >= expires) [[unlikely]] {
      return false;
    }
    monotonic = LineNanoseconds(anchorCounter, anchorNanoseconds, multiplier, counter);
    return true;
  }

  // A whole reading, waiting out a writer at work; for the slow way and for tests.
  template <typename ReadCounter>
  ClockReading Read(ReadCounter readCounter) const noexcept {
    for (unsigned attempt = 1;; ++attempt) {
      const std::uint32_t before = version_.load(std::memory_order_acquire);
      if ((before & 1u) != 0) {
        if (attempt % 256 == 0) {
          YieldToOtherThreads();  // the writer may have been preempted inside its short window
        }
        continue;
      }
      ClockSegment segment;
      segment.AnchorCounter = anchorCounter_.load(std::memory_order_relaxed);
      segment.AnchorNanoseconds = anchorNanoseconds_.load(std::memory_order_relaxed);
      segment.Multiplier = multiplier_.load(std::memory_order_relaxed);
      segment.RealtimeOffset = realtimeOffset_.load(std::memory_order_relaxed);
      segment.ExpiresAtCounter = expiresAtCounter_.load(std::memory_order_relaxed);
      segment.Watched = watched_.load(std::memory_order_relaxed);
      segment.WatchedValue = watchedValue_.load(std::memory_order_relaxed);
      segment.SourceWord = sourceWord_.load(std::memory_order_relaxed);
      segment.SourceWordValue = sourceWordValue_.load(std::memory_order_relaxed);
      segment.Counting = counting_.load(std::memory_order_relaxed);
      const std::uint64_t counter = readCounter();
      Fences::Acquire();
      if (VersionAfter(counter).load(std::memory_order_relaxed) != before) {
        continue;
      }
      ClockReading reading;
      reading.Counting = segment.Counting;
      // Version 0: no line was ever drawn. A line that is not counting never goes stale: the
      // clocks read clock_gettime until the next one is drawn.
      reading.Current =
          before != 0 &&
          (!segment.Counting || (counter < segment.ExpiresAtCounter && WordsUnchanged(segment)));
      if (reading.Current && !reading.Counting) {
        reading.FloorNanoseconds = segment.AnchorNanoseconds;
      }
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
    // The odd version is visible everywhere before the counter is read.
    Fences::Full();
    written_ = make(readCounter());
    anchorCounter_.store(written_.AnchorCounter, std::memory_order_relaxed);
    anchorNanoseconds_.store(written_.AnchorNanoseconds, std::memory_order_relaxed);
    multiplier_.store(written_.Multiplier, std::memory_order_relaxed);
    realtimeOffset_.store(written_.RealtimeOffset, std::memory_order_relaxed);
    // The fast way takes only counting lines: for the others the expiry is at once.
    expiresAtCounter_.store(written_.Counting ? written_.ExpiresAtCounter : 0,
                            std::memory_order_relaxed);
    watched_.store(written_.Watched != nullptr ? written_.Watched : &kNothingWatched,
                   std::memory_order_relaxed);
    watchedValue_.store(written_.Watched != nullptr ? written_.WatchedValue : kNothingWatched,
                        std::memory_order_relaxed);
    sourceWord_.store(written_.SourceWord != nullptr ? written_.SourceWord : &kNothingWatched,
                      std::memory_order_relaxed);
    sourceWordValue_.store(
        written_.SourceWord != nullptr ? written_.SourceWordValue : kNothingWatched,
        std::memory_order_relaxed);
    counting_.store(written_.Counting, std::memory_order_relaxed);
    version_.store(version + 2, std::memory_order_release);
  }

  // The version, read only once the counter has been: on x86-64 the load's address depends on
  // the counter's value, so the processor cannot take it earlier (cheaper than a fence after the
  // read); elsewhere the counter read itself orders what follows.
  const std::atomic<std::uint32_t>& VersionAfter(std::uint64_t counter) const noexcept {
    return *reinterpret_cast<const std::atomic<std::uint32_t>*>(
        reinterpret_cast<const char*>(&version_) + ZeroAfter(counter));
  }

  // The segment last published; for the writer.
  const ClockSegment& Written() const noexcept { return written_; }

 private:
  static constexpr std::uint32_t kNothingWatched = 0;

  // Whether both watched words still hold the values the line was drawn for.
  static bool WordsUnchanged(const ClockSegment& segment) noexcept {
    return __atomic_load_n(segment.Watched, __ATOMIC_RELAXED) == segment.WatchedValue &&
           __atomic_load_n(segment.SourceWord, __ATOMIC_RELAXED) == segment.SourceWordValue;
  }

  // Everything steady_clock's reader needs shares one cache line, written only when the line
  // changes; system_clock's offset opens the next.
  alignas(64) std::atomic<std::uint32_t> version_{0};
  std::atomic<std::uint32_t> watchedValue_{kNothingWatched};
  std::atomic<std::uint32_t> sourceWordValue_{kNothingWatched};
  std::atomic<std::uint64_t> anchorCounter_{0};
  std::atomic<std::int64_t> anchorNanoseconds_{0};
  std::atomic<std::int64_t> multiplier_{0};
  std::atomic<std::uint64_t> expiresAtCounter_{0};  // 0 for a line that is not counting
  std::atomic<const std::uint32_t*> watched_{&kNothingWatched};
  std::atomic<const std::uint32_t*> sourceWord_{&kNothingWatched};
  alignas(64) std::atomic<std::int64_t> realtimeOffset_{0};
  std::atomic<bool> counting_{false};
  alignas(64) ClockSegment written_;
};

using PublishedClock = BasicPublishedClock<>;

}  // namespace engine
