// Where the published line's fences fall, step by step on one thread: the writer's full fence
// after its odd version and before its counter read, a reader's acquire fence after its counter
// read and before it looks at the version again. A fence left out, or moved to the other side of
// the read it guards, fails here; what the fences do on the processor is theirs.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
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
