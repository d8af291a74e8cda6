#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/form/FormFixture.h"

namespace {

using testing_support::BoxKind;

std::string Report(const std::string& seconds, const std::string& frequency) {
  return " Test lasted " + seconds + " sec \n Frequency of the CPU  " + frequency;
}

using FormIntervalTest = testing_support::FormFixture;

TEST_F(FormIntervalTest, EndBeforeAnyStartOnlyAsksForStart) {
  form.Button8Click();

  EXPECT_EQ(boxes.Texts(BoxKind::Message), std::vector<std::string>{" Press Start first "});
  EXPECT_TRUE(controls.Entries.empty());
  EXPECT_EQ(controls.Texts[Control::Edit1], "");
  EXPECT_EQ(form.LastResult, 0);
}

// 10.5 s of the performance counter, at 10 MHz, over which a 233 MHz cycle counter advances.
TEST_F(FormIntervalTest, StartThenEndReportsTheCounterDurationAndTheFrequency) {
  machine.CycleHz = 233000000;
  machine.PerformanceHz = 10000000;
  form.Button7Click();
  EXPECT_TRUE(boxes.Shown.empty());  // Start shows nothing
  NextCounterReadAfter(10500000000);

  form.Button8Click();

  const std::string frequency = "233000000.0000";
  EXPECT_EQ(boxes.Texts(BoxKind::Message), std::vector<std::string>{Report("10.5000", frequency)});
  EXPECT_EQ(controls.Entries, std::vector<std::string>{frequency});
  EXPECT_EQ(controls.Texts[Control::Edit1], frequency);
  EXPECT_EQ(form.Interval.ResultText, frequency);
  EXPECT_EQ(form.LastResult, form.Interval.MeasuredFrequency);
}

// While Timer1 runs, End counts the tick and stops the timer past the number of tests; the
// report comes only once neither timer runs.
TEST_F(FormIntervalTest, UnderARunningTimerEndCountsTheTicksAndReportsOnlyAtTheLast) {
  form.Button7Click();
  controls.Texts[Control::Edit3] = "1";
  controls.Timers[Timer::Timer1].Enabled = true;

  form.Button8Click();
  EXPECT_EQ(form.TestCount, 1);
  EXPECT_TRUE(controls.Timers[Timer::Timer1].Enabled);
  EXPECT_TRUE(boxes.Shown.empty());

  form.Button8Click();
  EXPECT_EQ(form.TestCount, 2);
  EXPECT_FALSE(controls.Timers[Timer::Timer1].Enabled);
  EXPECT_EQ(boxes.Shown.size(), 1u);

  controls.Timers[Timer::Timer2].Enabled = true;
  form.Button8Click();
  EXPECT_EQ(boxes.Shown.size(), 1u);  // Timer2 runs: no report
  EXPECT_EQ(controls.Entries.size(), 3u);
}

}  // namespace
