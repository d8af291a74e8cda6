#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

#include "app/kalvex.h"
#include "tests/app/MeasuringWindow.h"
#include "tests/app/WindowLooks.h"
#include "tests/form/CalibrationScript.h"

namespace {

using testing_support::BoxKind;
using testing_support::MeasuringWindow;

constexpr const char* kNotStarted = " Press Start first ";
constexpr const char* kNoCounter =
    " Run only on a computer with a Pentium (or compatible) processor ";
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

std::string Report(const std::string& seconds, const std::string& frequency) {
  return " Test lasted " + seconds + " sec \n Frequency of the CPU  " + frequency;
}

using IntervalMeasurementTest = MeasuringWindow;

TEST_F(IntervalMeasurementTest, EndBeforeAnyStartAsksForStartAndChangesNothing) {
  form.Edit1->setText("earlier text");
  const int reads = Reads();

  form.Logic.Button8Click();

  EXPECT_EQ(boxes.Texts(BoxKind::Message), std::vector<std::string>{kNotStarted});
  EXPECT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(form.Edit1->text(), "earlier text");
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(form.Logic.LastResult, 0);
  EXPECT_EQ(Reads(), reads);
  EXPECT_TRUE(form.Logic.Interval.ResultText.empty());
}

TEST_F(IntervalMeasurementTest, StartTakesAStartPointAfterItsCalibrationAndShowsNothing) {
  machine.PerformanceHz = 10000000;
  const std::int64_t before = machine.NowNanoseconds;

  form.Logic.Button7Click();

  EXPECT_EQ(form.Logic.Started, 1);
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_TRUE(List().empty());
  EXPECT_NEAR(static_cast<double>(form.Logic.Interval.CalibratedFrequency), 2e9,
              1e-3);  // the machine's cycle rate
  EXPECT_EQ(form.Logic.Interval.CounterFrequency, 10000000.0L);
  // The counter read came last but one, after the calibration's wait of 116500000 cycles.
  EXPECT_EQ(form.Logic.Interval.StartCount,
            (machine.NowNanoseconds - machine.StepNanoseconds) / 100);
  EXPECT_GE(form.Logic.Interval.StartCount * 100 - before, 116500000 / 2);  // ns at 2 GHz
}

// Start counts as started before its calibration: when that fails, the flag stays set and no
// start point is taken.
TEST_F(IntervalMeasurementTest, StartIsMarkedStartedEvenWhenItsCalibrationFails) {
  ASSERT_EQ(form.Logic.Started, 0);
  // Both counter reads of the calibration alike: a division by zero.
  testing_support::QueueCalibration(machine, 233000000, 0);

  form.Button7->click();

  EXPECT_EQ(form.Logic.Started, 1);
  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            std::vector<std::string>{"Floating point division by zero."});
  EXPECT_EQ(boxes.Shown.size(), 1u);
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(form.Logic.Interval.CalibratedFrequency, 0);
  EXPECT_EQ(form.Logic.Interval.StartCount, 0);
}

// 10.5 s of the performance counter, at 10 MHz, over which a 233 MHz cycle counter advances.
TEST_F(IntervalMeasurementTest, ReportGivesTheCounterDurationAndTheFrequency) {
  machine.CycleHz = 233000000;
  machine.PerformanceHz = 10000000;
  form.Logic.Button7Click();
  NextCounterReadAfter(10500000000);

  form.Logic.Button8Click();

  const std::string frequency = "233000000.0000";
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Message);
  EXPECT_EQ(boxes.Shown[0].Text, Report("10.5000", frequency));
  EXPECT_EQ(List(), std::vector<std::string>{frequency});
  EXPECT_EQ(form.Edit1->text().toStdString(), frequency);
  EXPECT_EQ(form.Logic.Interval.ResultText, frequency);
  EXPECT_EQ(form.Logic.LastResult, form.Logic.Interval.MeasuredFrequency);
  EXPECT_EQ(form.Logic.Interval.EndCounterSeconds - form.Logic.Interval.StartCounterSeconds, 10.5L);
}

TEST_F(IntervalMeasurementTest, EveryEndMeasuresFromTheSameStartPoint) {
  machine.CycleHz = 233000000;
  machine.PerformanceHz = 10000000;
  form.Logic.Button7Click();
  const std::int64_t startCount = form.Logic.Interval.StartCount;
  const long double startCycleSeconds = form.Logic.Interval.StartCycleSeconds;

  NextCounterReadAfter(1 * kNanosecondsPerSecond);
  form.Logic.Button8Click();
  NextCounterReadAfter(2 * kNanosecondsPerSecond);
  form.Logic.Button8Click();

  EXPECT_EQ(boxes.Texts(BoxKind::Message),
            (std::vector<std::string>{Report("1.0000", "233000000.0000"),
                                      Report("3.0000", "233000000.0000")}));
  EXPECT_EQ(List(), (std::vector<std::string>{"233000000.0000", "233000000.0000"}));
  EXPECT_EQ(form.Logic.Interval.StartCount, startCount);
  EXPECT_EQ(form.Logic.Interval.StartCycleSeconds, startCycleSeconds);
  EXPECT_EQ(form.Logic.Started, 1);  // End never clears it
}

TEST_F(IntervalMeasurementTest, ReportOnlyWhenNeitherTimerRuns) {
  struct Row {
    const char* running;
    QTimer* timer;
    bool report;
  };
  const Row rows[] = {
      {"no timer", nullptr, true}, {"Timer1", form.Timer1, false}, {"Timer2", form.Timer2, false}};
  form.Edit3->setText("1000");  // Timer1 goes on after its End
  form.Logic.Button7Click();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.running);
    boxes.Shown.clear();
    if (row.timer != nullptr) {
      row.timer->start();
    }
    const int listed = form.ListBox1->count();

    form.Logic.Button8Click();

    EXPECT_EQ(form.ListBox1->count(), listed + 1);
    EXPECT_EQ(boxes.Shown.size(), row.report ? 1u : 0u);
    if (row.timer != nullptr) {
      EXPECT_TRUE(row.timer->isActive());
      row.timer->stop();
    }
  }
}

TEST_F(IntervalMeasurementTest, UnderTimer1EndCountsTicksAndStopsItBeyondTheNumberOfTests) {
  form.Edit3->setText("1");
  form.Logic.Button7Click();
  form.Timer1->start();
  form.Logic.TestCount = 0;

  MeasuringWindow::Tick(form.Timer1);

  EXPECT_EQ(form.Logic.TestCount, 1);
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_EQ(form.ListBox1->count(), 1);
  EXPECT_TRUE(boxes.Shown.empty());

  MeasuringWindow::Tick(form.Timer1);

  EXPECT_EQ(form.Logic.TestCount, 2);
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_EQ(form.ListBox1->count(), 2);
  ASSERT_EQ(boxes.Texts(BoxKind::Message).size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Text.rfind(" Test lasted ", 0), 0u);
}

TEST_F(IntervalMeasurementTest, BadNumberOfTestsUnderTimer1FailsAfterTheCountBeforeMeasuring) {
  form.Logic.Button7Click();
  form.Timer1->start();
  form.Logic.TestCount = 4;
  form.Edit3->setText("two");
  const int reads = Reads();

  MeasuringWindow::Tick(form.Timer1);
  MeasuringWindow::Tick(form.Timer1);  // and so at every tick until the text is mended

  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            (std::vector<std::string>{"'two' is not a valid integer value.",
                                      "'two' is not a valid integer value."}));
  EXPECT_EQ(form.Logic.TestCount, 6);
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(Reads(), reads);
}

TEST_F(IntervalMeasurementTest, WithoutAPerformanceCounterStartRefusesAndKeepsTheStartPoint) {
  form.Logic.Button7Click();
  const long double calibrated = form.Logic.Interval.CalibratedFrequency;
  const std::int64_t startCount = form.Logic.Interval.StartCount;
  const long double startCycleSeconds = form.Logic.Interval.StartCycleSeconds;
  machine.HasCounter = false;
  const int reads = Reads();

  form.Logic.Button7Click();

  EXPECT_EQ(boxes.Texts(BoxKind::Message), std::vector<std::string>{kNoCounter});
  EXPECT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(Reads(), reads);
  EXPECT_EQ(form.Logic.Interval.CalibratedFrequency, calibrated);
  EXPECT_EQ(form.Logic.Interval.StartCount, startCount);
  EXPECT_EQ(form.Logic.Interval.StartCycleSeconds, startCycleSeconds);
}

TEST_F(IntervalMeasurementTest, WithoutAPerformanceCounterNothingIsStartedForEnd) {
  machine.HasCounter = false;

  form.Logic.Button7Click();
  form.Logic.Button8Click();

  EXPECT_EQ(boxes.Texts(BoxKind::Message), (std::vector<std::string>{kNoCounter, kNotStarted}));
  EXPECT_EQ(form.Logic.Started, 0);
  EXPECT_EQ(form.Logic.Interval.CounterFrequency, 0);
  EXPECT_TRUE(List().empty());
}

TEST_F(IntervalMeasurementTest, BothCounterReadsOnOneTickEndInTheDivisionError) {
  form.Logic.Button7Click();
  machine.CounterReads = {form.Logic.Interval.StartCount};
  form.Edit1->setText("earlier text");

  form.Button8->click();

  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            std::vector<std::string>{"Floating point division by zero."});
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(form.Edit1->text(), "earlier text");
  EXPECT_EQ(form.Logic.LastResult, 0);
}

}  // namespace
