#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "cli/allcpus/AllCpusProgressLine.h"

namespace {

using cli::AllCpusProgress;
using cli::AllCpusStage;
using Clock = std::chrono::steady_clock;

TEST(AllCpusProgressLineTest, TimeLeftInItsTwoLargestUnitsRoundedUp) {
  const struct {
    double seconds;
    const char* text;
  } rows[] = {
      {0.2, "about 1 s left"},
      {42, "about 42 s left"},
      {59.01, "about 1 min left"},
      {460, "about 7 min 40 s left"},
      {3900, "about 1 h 5 min left"},
      {3605, "about 1 h left"},                     // not "1 h 0 min"
      {1.0e6 * 511, "about 141944 h 26 min left"},  // the longest waits on 512 CPUs
  };
  for (const auto& row : rows) {
    EXPECT_EQ(cli::TimeLeftText(std::chrono::duration<double>(row.seconds)), row.text)
        << row.seconds;
  }
}

// A clock the test moves by hand: the line reads it once for each step.
struct ScriptedLine {
  Clock::time_point now{};
  std::ostringstream terminal;
  cli::AllCpusProgressLine line{terminal, [this] { return now; }};

  // The line's drawing after a step at seconds since the start, empty when it drew nothing.
  std::string ShowAt(double seconds, AllCpusProgress step) {
    now = Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    terminal.str("");
    line.Show(step);
    return terminal.str();
  }
};

TEST(AllCpusProgressLineTest, ShowsAfterASecondEachStageAtItsOwnPace) {
  ScriptedLine s;
  const std::string clear = "\r\033[K";
  const std::chrono::seconds wait{2};
  EXPECT_EQ(s.ShowAt(0, {AllCpusStage::Rates, 0, 4, 0, 1, wait}), "");
  EXPECT_EQ(s.ShowAt(0.6, {AllCpusStage::Rates, 1, 4, 0, 1, wait}), "");  // under a second
  // The round's length is known: what is left of it.
  EXPECT_EQ(s.ShowAt(1.2, {AllCpusStage::Rates, 2, 4, 0, 1, wait}),
            clear + "Measuring every CPU: 2 of 4 done, about 1 s left");
  EXPECT_EQ(s.ShowAt(2.3, {AllCpusStage::Rates, 3, 4, 0, 1, wait}),
            clear + "Measuring every CPU: 3 of 4 done");  // overdue: no time to tell
  EXPECT_EQ(s.ShowAt(2.4, {AllCpusStage::Rates, 4, 4, 1, 1}),
            clear + "Measuring every CPU: 4 of 4 done");
  // Nothing done yet in the new stage: no pace, so no time.
  EXPECT_EQ(s.ShowAt(2.4, {AllCpusStage::Offsets, 0, 7, 0, 3}),
            clear + "Comparing the CPUs' counters: 0 of 7 done");
  // 2 s for the first round, so 4 s for the other two, however many CPUs they hold; the work's
  // 4.4 s would say 8.8.
  EXPECT_EQ(s.ShowAt(4.4, {AllCpusStage::Offsets, 1, 7, 1, 3}),
            clear + "Comparing the CPUs' counters: 1 of 7 done, about 4 s left");
}

TEST(AllCpusProgressLineTest, WorkDoneWithinASecondDrawsNothing) {
  ScriptedLine s;
  std::string drawn;
  for (int done = 0; done <= 3; ++done) {
    drawn += s.ShowAt(0.3 * done, {AllCpusStage::Rates, done, 3, 0, 1});
  }
  drawn += s.ShowAt(0.95, {AllCpusStage::Offsets, 0, 2, 0, 1});
  EXPECT_EQ(drawn, "");
}

}  // namespace
