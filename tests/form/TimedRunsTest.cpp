#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/form/FormFixture.h"

namespace {

using testing_support::BoxKind;

// More ticks than any run here needs; a run still going after them is a failure, not a hang.
constexpr int kTickLimit = 20;

struct FormTimedRunsTest : testing_support::FormFixture {
  testing_support::ScriptedTimer& Timer1() { return controls.Timers[Timer::Timer1]; }
  testing_support::ScriptedTimer& Timer2() { return controls.Timers[Timer::Timer2]; }

  // Ticks the timer as the front end does, through its table entry, until it stops.
  int TickUntilStopped(Timer timer) {
    const FormHandler tick =
        timer == Timer::Timer1 ? kTickHandlers[0].Handler : kTickHandlers[1].Handler;
    int ticks = 0;
    while (controls.Timers[timer].Enabled && ticks < kTickLimit) {
      Run(tick);
      ++ticks;
    }
    return ticks;
  }
};

TEST_F(FormTimedRunsTest, PeriodIsTheTimeForOneTestInWholeMillisecondsZeroBeingASecond) {
  struct Row {
    const char* text;
    int milliseconds;
  };
  const Row rows[] = {{"8", 8000}, {"2.5", 2500},    {"0.0015", 1},
                      {"0", 1000}, {"0.0004", 1000}, {"2147483.6475", 2147483647}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    controls.Texts[Control::Edit2] = row.text;

    form.Button11Click();
    form.Button13Click();

    EXPECT_EQ(Timer1().IntervalMs, row.milliseconds);
    EXPECT_EQ(Timer2().IntervalMs, row.milliseconds);
    EXPECT_FALSE(Timer1().Enabled);  // Constant time stops an increasing-time run
    EXPECT_TRUE(Timer2().Enabled);
    form.Button12Click();
    EXPECT_FALSE(Timer2().Enabled);
  }
  EXPECT_TRUE(boxes.Shown.empty());
}

TEST_F(FormTimedRunsTest, PressedAgainWithTheSamePeriodARunningTimerKeepsItsRhythm) {
  form.Button11Click();
  const int restarts = Timer1().Restarts;
  form.Button11Click();
  EXPECT_EQ(Timer1().Restarts, restarts);

  controls.Texts[Control::Edit2] = "2.5";
  form.Button11Click();
  EXPECT_EQ(Timer1().Restarts, restarts + 1);
}

TEST_F(FormTimedRunsTest, UnusableTimeIsRefusedBeforeAnythingChanges) {
  controls.Texts[Control::Edit2] = "-1";
  Run(&Form::Button11Click);
  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            std::vector<std::string>{
                "'-1' is no usable time for one test: the time must not be negative."});
  EXPECT_FALSE(Timer1().Enabled);
  EXPECT_EQ(form.Started, 0);
}

TEST_F(FormTimedRunsTest, IncreasingTimeAddsOneMoreResultThanTestsAndOneReportAtTheEnd) {
  for (const int n : {0, 3}) {
    SCOPED_TRACE(n);
    controls.Entries.clear();
    boxes.Shown.clear();
    controls.Texts[Control::Edit3] = std::to_string(n);

    form.Button11Click();
    const std::int64_t startCount = form.Interval.StartCount;

    EXPECT_EQ(TickUntilStopped(Timer::Timer1), n + 1);
    EXPECT_EQ(controls.Entries.size(), static_cast<std::size_t>(n + 1));
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Text.rfind(" Test lasted ", 0), 0u);
    EXPECT_EQ(form.Interval.StartCount, startCount);  // one start point for the whole run
  }
}

TEST_F(FormTimedRunsTest, ConstantTimeAddsOneResultPerTestAndNoReport) {
  for (const int n : {0, 1, 3}) {
    SCOPED_TRACE(n);
    controls.Entries.clear();
    controls.Texts[Control::Edit3] = std::to_string(n);

    form.Button13Click();
    EXPECT_EQ(form.Started, 0);

    EXPECT_EQ(TickUntilStopped(Timer::Timer2), n + 1);
    EXPECT_EQ(controls.Entries.size(), static_cast<std::size_t>(n));
  }
  EXPECT_TRUE(boxes.Shown.empty());
}

}  // namespace
