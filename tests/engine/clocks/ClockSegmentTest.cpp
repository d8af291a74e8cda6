// Where the published line's fences fall, step by step on one thread: the writer's full fence
// after its odd version and before its counter read, a reader's acquire fence after its counter
// read and before it looks at the version again. A fence left out, or moved to the other side of
// the read it guards, fails here; what the fences do on the processor is checked in the
// instructions compiled for them (FullFenceInstruction.cpp). And a reader that meets the writer
// takes the new line whole.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/clocks/ClockSegment.h"

namespace {

// What happened, in order: fences, counter reads, and the version a reader sees at each fence.
std::vector<std::string> events;
std::function<std::string()> versionSeen;

struct RecordingFences {
  static void Full() noexcept { events.push_back("full fence, " + versionSeen()); }
  static void Acquire() noexcept { events.push_back("acquire fence"); }
};

using RecordedClock = engine::BasicPublishedClock<RecordingFences>;

engine::ClockSegment Line(std::uint64_t anchor) {
  engine::ClockSegment line;
  line.AnchorCounter = anchor;
  line.AnchorNanoseconds = 1000;
  line.Multiplier = std::int64_t{1} << engine::kLineShift;  // a nanosecond a cycle
  line.ExpiresAtCounter = ~std::uint64_t{0};
  line.Counting = true;
  return line;
}

struct ClockSegmentOrder : ::testing::Test {
  ClockSegmentOrder() {
    events.clear();
    // A reader's view of the version when the writer's fence falls: an odd version sends it to
    // the slow way.
    versionSeen = [this] {
      std::int64_t monotonic = 0;
      std::int64_t offset = 0;
      return clock.TryRead<false>([] { return std::uint64_t{50}; }, monotonic, offset)
                 ? std::string("readers take the line")
                 : std::string("readers wait");
    };
    clock.Publish([] { return std::uint64_t{10}; },
                  [](std::uint64_t counter) { return Line(counter); });
    events.clear();
  }
  RecordedClock clock;
};

TEST_F(ClockSegmentOrder, TheWriterFencesItsOddVersionBeforeReadingTheCounter) {
  clock.Publish(
      [] {
        events.push_back("writer reads the counter");
        return std::uint64_t{100};
      },
      [](std::uint64_t counter) { return Line(counter); });
  // The reader inside the fence's record took the acquire fence of its own first.
  EXPECT_EQ(events, (std::vector<std::string>{"acquire fence", "full fence, readers wait",
                                              "writer reads the counter"}));
}

TEST_F(ClockSegmentOrder, AReaderFencesAfterItsCounterReadBeforeCheckingTheVersion) {
  std::int64_t monotonic = 0;
  std::int64_t offset = 0;
  ASSERT_TRUE(clock.TryRead<true>(
      [] {
        events.push_back("reader reads the counter");
        return std::uint64_t{60};
      },
      monotonic, offset));
  EXPECT_EQ(monotonic, 1050);
  const engine::ClockReading reading = clock.Read([] {
    events.push_back("reader reads the counter");
    return std::uint64_t{70};
  });
  EXPECT_EQ(reading.MonotonicNanoseconds, 1060);
  EXPECT_EQ(events, (std::vector<std::string>{"reader reads the counter", "acquire fence",
                                              "reader reads the counter", "acquire fence"}));
}

}  // namespace

namespace {

// A reader that meets the writer in the middle of an update waits it out and takes the new line
// whole: its nanoseconds and, for system_clock, the offset to CLOCK_REALTIME published with them.
TEST(ClockSegmentRead, AReaderThatMeetsAWriterTakesTheNewLineWithItsOffset) {
  engine::PublishedClock clock;
  const auto line = [](std::uint64_t counter, std::int64_t offset) {
    engine::ClockSegment segment = Line(counter);
    segment.RealtimeOffset = offset;
    return segment;
  };
  clock.Publish([] { return std::uint64_t{10}; },
                [&](std::uint64_t counter) { return line(counter, 111); });
  std::atomic<bool> writing{false};
  std::atomic<bool> release{false};
  std::thread writer([&] {
    clock.Publish([] { return std::uint64_t{100}; },
                  [&](std::uint64_t counter) {
                    writing = true;  // the version is odd now
                    while (!release) {
                      std::this_thread::yield();
                    }
                    return line(counter, 222);
                  });
  });
  while (!writing) {
    std::this_thread::yield();
  }
  std::int64_t monotonic = 0;
  std::int64_t offset = 0;
  EXPECT_FALSE(clock.TryRead<true>([] { return std::uint64_t{150}; }, monotonic, offset))
      << "the fast way never takes a line under a writer";
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    release = true;
  });
  const engine::ClockReading reading = clock.Read([] { return std::uint64_t{150}; });
  writer.join();
  releaser.join();
  ASSERT_TRUE(reading.Current && reading.Counting);
  EXPECT_EQ(reading.MonotonicNanoseconds, 1050);
  EXPECT_EQ(reading.RealtimeOffset, 222);
  EXPECT_EQ(engine::RealtimeNanoseconds(reading, 0), 1050 + 222);
  // A line that does not count leaves system_clock to CLOCK_REALTIME.
  engine::ClockReading notCounting = reading;
  notCounting.Counting = false;
  EXPECT_EQ(engine::RealtimeNanoseconds(notCounting, 987654321), 987654321);
}

}  // namespace

namespace {

// A line stale again each time it is drawn, for a few times, as on a thread kept from running
// right after it drew the line: the slow way draws it again rather than read the system's clock,
// whose reading may lie ahead of the line; only a line that cannot be drawn leaves it stale.
TEST(CurrentReading, DrawsAStaleLineAgainUntilItIsCurrentOrCannotBeDrawn) {
  const struct {
    const char* Case;
    int StaleReads;     // reads that find the line stale before one finds it current
    int DrawableTimes;  // refreshes that draw a line; the next one cannot
    bool Current;
    int Refreshes;
  } rows[] = {
      {"current at once", 0, 100, true, 0},
      {"stale once, as before", 1, 100, true, 1},
      {"stale again right after it was drawn", 3, 100, true, 3},
      {"cannot be drawn", 5, 0, false, 1},
      {"cannot be drawn after twice", 5, 2, false, 3},
      {"stale whatever is drawn", 1000, 1000, false, engine::kRefreshAttempts},
  };
  for (const auto& row : rows) {
    int reads = 0;
    int refreshes = 0;
    const engine::ClockReading reading = engine::CurrentReading(
        [&] {
          engine::ClockReading r;
          r.Current = reads++ >= row.StaleReads;
          r.Counting = true;
          return r;
        },
        [&] { return refreshes++ < row.DrawableTimes; });
    EXPECT_EQ(reading.Current, row.Current) << row.Case;
    EXPECT_EQ(refreshes, row.Refreshes) << row.Case;
  }
}

}  // namespace
