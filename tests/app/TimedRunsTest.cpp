#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/kalvex.h"
#include "form/Boxes.h"
#include "form/DesktopBoxes.h"
#include "tests/app/MeasuringWindow.h"
#include "tests/app/ModalBoxDriver.h"
#include "tests/app/WindowLooks.h"
#include "tests/form/CalibrationScript.h"
#include "tests/form/Installed.h"

namespace {

using testing_support::BoxKind;
using testing_support::MeasuringWindow;
using testing_support::ShownBox;

constexpr const char* kNotStarted = " Press Start first ";
constexpr const char* kNoCounter =
    " Run only on a computer with a Pentium (or compatible) processor ";
// More ticks than any run here needs; a run still going after them is a failure, not a hang.
constexpr int kTickLimit = 20;

struct TimedRunsTest : MeasuringWindow {
  // Ticks the timer until it stops; returns the number of ticks.
  int TickUntilStopped(QTimer* timer) {
    int ticks = 0;
    while (timer->isActive() && ticks < kTickLimit) {
      Tick(timer);
      ++ticks;
    }
    EXPECT_FALSE(timer->isActive());
    return ticks;
  }

  bool IsReport(const std::string& text) const { return text.rfind(" Test lasted ", 0) == 0; }
};

TEST_F(TimedRunsTest, PeriodIsTheTimeForOneTestInWholeMilliseconds) {
  struct Row {
    const char* text;
    int milliseconds;
  };
  const Row rows[] = {{"8", 8000},          {"2.5", 2500},
                      {"0.0015", 1},        {"0", 1000},
                      {"0.0004", 1000},     {"-0", 1000},
                      {"-0.0004", 1000},  // less than a millisecond below zero truncates to 0 ms
                      {" 12.3456 ", 12345}, {"2147483.6475", 2147483647}};
  const std::function<void()> presses[] = {[this] { form.Button11->click(); },
                                           [this] { form.Button13->click(); }};
  for (const Row& row : rows) {
    for (int press = 0; press < 2; ++press) {
      SCOPED_TRACE(std::string(row.text) + (press == 0 ? " Increasing time" : " Constant time"));
      form.Edit2->setText(row.text);

      presses[press]();

      QTimer* timer = press == 0 ? form.Timer1 : form.Timer2;
      EXPECT_TRUE(timer->isActive());
      EXPECT_EQ(timer->interval(), row.milliseconds);
      EXPECT_TRUE(boxes.Texts(BoxKind::Error).empty());
      form.Button12->click();
    }
  }
}

// Pressed again with the period it runs at, a button leaves the running timer alone, so its
// ticks keep their rhythm; a new period starts the timer afresh at that period. Qt hands a
// restarted timer its old id again, so the restart shows only in the time left to the next tick:
// once some time has passed, a timer begun anew has more of it left than before the press.
TEST_F(TimedRunsTest, PressedAgainARunningTimerKeepsItsRhythmUnlessThePeriodChanges) {
  constexpr int kPauseMs = 20;
  // Few reads per calibration, so a press takes far less real time than the pause.
  machine.StepNanoseconds = 1000000;
  struct Row {
    const char* run;
    QPushButton* button;
    QTimer* timer;
    const char* secondTime;
    int secondPeriodMs;
  };
  const Row rows[] = {
      {"Increasing time", form.Button11, form.Timer1, "8", 8000},
      {"Increasing time", form.Button11, form.Timer1, "2.5", 2500},
      {"Constant time", form.Button13, form.Timer2, "8", 8000},
      {"Constant time", form.Button13, form.Timer2, "2.5", 2500},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.run) + " again with " + row.secondTime);
    form.Edit2->setText("8");
    row.button->click();
    ASSERT_TRUE(row.timer->isActive());
    QTest::qSleep(kPauseMs);
    const int leftBefore = row.timer->remainingTime();

    form.Edit2->setText(row.secondTime);
    row.button->click();

    EXPECT_TRUE(row.timer->isActive());
    EXPECT_EQ(row.timer->interval(), row.secondPeriodMs);
    EXPECT_LE(row.timer->remainingTime(), std::min(leftBefore, row.secondPeriodMs));
    EXPECT_TRUE(boxes.Texts(BoxKind::Error).empty());
    form.Button12->click();
  }
}

// Increasing time leaves Timer2 alone: pressed during a constant-time run, both timers tick and
// both count into the one TestCount. While Timer1 runs, the End of a Timer2 tick counts as well.
TEST_F(TimedRunsTest, IncreasingTimeDuringAConstantTimeRunLetsBothTimersCountTheTests) {
  form.Edit3->setText("5");
  form.Button13->click();
  Tick(form.Timer2);

  form.Button11->click();

  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_TRUE(form.Timer2->isActive());
  EXPECT_EQ(form.Logic.TestCount, 0);
  Tick(form.Timer1);
  EXPECT_EQ(form.Logic.TestCount, 1);
  Tick(form.Timer2);
  EXPECT_EQ(form.Logic.TestCount, 3);
  Tick(form.Timer1);
  EXPECT_EQ(form.Logic.TestCount, 4);
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_TRUE(form.Timer2->isActive());
  EXPECT_EQ(form.ListBox1->count(), 3);  // every End measured
  EXPECT_TRUE(boxes.Shown.empty());      // and, a timer running, none reported
}

TEST_F(TimedRunsTest, UnusableTimeForOneTestIsReportedAndStartsNothing) {
  struct Row {
    const char* text;
    std::string report;
  };
  const std::string tooLong =
      " is no usable time for one test: a timer period is at most "
      "2147483647 ms.";
  const Row rows[] = {
      {"-5", "'-5' is no usable time for one test: the time must not be negative."},
      {"-0.0015", "'-0.0015' is no usable time for one test: the time must not be negative."},
      {"-1e4931", "'-1e4931' is no usable time for one test: the time must not be negative."},
      {"2147483.6485", "'2147483.6485'" + tooLong},
      {"1e4000", "'1e4000'" + tooLong},
      {"4294967.297", "'4294967.297'" + tooLong},  // would wrap round to 1 ms
      {"eight", "'eight' is not a valid floating point value."},
      {"", "'' is not a valid floating point value."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    form.Edit2->setText(row.text);
    form.Logic.Started = 0;
    form.Logic.TestCount = 7;
    const int reads = Reads();

    boxes.Shown.clear();
    form.Button11->click();
    form.Button13->click();

    EXPECT_EQ(boxes.Texts(BoxKind::Error), (std::vector<std::string>{row.report, row.report}));
    EXPECT_EQ(boxes.Shown.size(), 2u);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_FALSE(form.Timer2->isActive());
    EXPECT_EQ(form.Timer1->interval(), 1000);
    EXPECT_EQ(form.Timer2->interval(), 1000);
    EXPECT_EQ(form.Logic.Started, 0);
    EXPECT_EQ(form.Logic.TestCount, 7);
    EXPECT_EQ(Reads(), reads);
  }
}

// Increasing time sets the period, then starts, then enables Timer1 and resets the count: a
// calibration that fails leaves the new period set and the timer and the count as they were.
TEST_F(TimedRunsTest, IncreasingTimeWithAFailingCalibrationHasOnlySetThePeriod) {
  form.Edit2->setText("2.5");
  form.Logic.TestCount = 7;
  // Both counter reads of the calibration alike: a division by zero.
  testing_support::QueueCalibration(machine, 233000000, 0);

  form.Button11->click();

  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            std::vector<std::string>{"Floating point division by zero."});
  EXPECT_EQ(form.Timer1->interval(), 2500);
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_EQ(form.Logic.TestCount, 7);
  EXPECT_EQ(form.Logic.Started, 1);
  EXPECT_TRUE(List().empty());
}

TEST_F(TimedRunsTest, ConstantTimeWithABadTimeHasAlreadyEndedTheIncreasingRun) {
  form.Button11->click();
  form.Edit2->setText("soon");

  form.Button13->click();

  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_FALSE(form.Timer2->isActive());
  EXPECT_EQ(form.Logic.Started, 1);  // the rest of Constant time never ran
  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            std::vector<std::string>{"'soon' is not a valid floating point value."});
}

TEST_F(TimedRunsTest, IncreasingTimeRunEndsAfterTheNumberOfTestsWithOneReport) {
  for (const int n : {0, 1, 3}) {
    SCOPED_TRACE(n);
    form.ListBox1->clear();
    boxes.Shown.clear();
    form.Edit3->setText(QString::number(n));
    form.Logic.TestCount = 9;

    form.Button11->click();

    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_FALSE(form.Timer2->isActive());
    EXPECT_EQ(form.Logic.Started, 1);
    EXPECT_EQ(form.Logic.TestCount, 0);
    const std::int64_t startCount = form.Logic.Interval.StartCount;
    std::vector<long double> seconds;
    // Each tick's End, with the report only at the last.
    boxes.OnShow = [&](const ShownBox&) { EXPECT_FALSE(form.Timer1->isActive()); };
    int ticks = 0;
    while (form.Timer1->isActive() && ticks < kTickLimit) {
      Tick(form.Timer1);
      ++ticks;
      seconds.push_back(form.Logic.Interval.EndCounterSeconds -
                        form.Logic.Interval.StartCounterSeconds);
    }
    boxes.OnShow = nullptr;

    EXPECT_EQ(ticks, n + 1);
    EXPECT_EQ(form.Logic.TestCount, n + 1);
    EXPECT_EQ(form.ListBox1->count(), n + 1);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_TRUE(IsReport(boxes.Shown[0].Text));
    EXPECT_EQ(form.Logic.Interval.StartCount,
              startCount);  // every interval from the one start point
    for (std::size_t i = 1; i < seconds.size(); ++i) {
      EXPECT_GT(seconds[i], seconds[i - 1]);
    }
  }
}

TEST_F(TimedRunsTest, ConstantTimeRunAddsOneResultPerTestAndNoReport) {
  for (const int n : {0, 1, 3}) {
    SCOPED_TRACE(n);
    form.ListBox1->clear();
    boxes.Shown.clear();
    form.Edit3->setText(QString::number(n));
    form.Logic.Button7Click();
    form.Timer1->start();

    form.Button13->click();

    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_TRUE(form.Timer2->isActive());
    EXPECT_EQ(form.Logic.Started, 0);
    EXPECT_EQ(form.Logic.TestCount, 0);
    const int reads = Reads();
    EXPECT_EQ(TickUntilStopped(form.Timer2), n + 1);
    EXPECT_EQ(form.Logic.TestCount, n + 1);
    EXPECT_EQ(form.ListBox1->count(), n);
    EXPECT_TRUE(boxes.Shown.empty());
    if (n == 0) {
      EXPECT_EQ(Reads(), reads);  // the only tick neither ended nor started anything
    }
  }
}

TEST_F(TimedRunsTest, EachConstantTimeTickHasAStartPointOfItsOwn) {
  form.Edit3->setText("2");
  form.Button13->click();
  Tick(form.Timer2);
  const std::int64_t firstStart = form.Logic.Interval.StartCount;

  Tick(form.Timer2);

  EXPECT_GT(form.Logic.Interval.StartCount, firstStart);
  // The second tick ended the first tick's interval before it began the next.
  EXPECT_GT(form.Logic.Interval.EndCount, firstStart);
  EXPECT_LT(form.Logic.Interval.EndCount, form.Logic.Interval.StartCount);
}

TEST_F(TimedRunsTest, StopEndsEitherRunAndAddsNothing) {
  const std::function<void()> runs[] = {[this] { form.Button11->click(); },
                                        [this] {
                                          form.Button13->click();
                                          Tick(form.Timer2);
                                        },
                                        [this] {
                                          form.Button13->click();
                                          form.Button11->click();
                                        }};
  for (const auto& run : runs) {
    run();
    boxes.Shown.clear();
    const int listed = form.ListBox1->count();
    const std::int32_t count = form.Logic.TestCount;
    const int reads = Reads();

    form.Button12->click();

    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_FALSE(form.Timer2->isActive());
    EXPECT_EQ(form.ListBox1->count(), listed);
    EXPECT_TRUE(boxes.Shown.empty());
    EXPECT_EQ(form.Logic.TestCount, count);
    EXPECT_EQ(form.Logic.Started, 1);  // an End still measures from the run's last start point
    EXPECT_EQ(Reads(), reads);
  }
}

TEST_F(TimedRunsTest, AfterConstantTimeEndAsksForStartUntilStartRuns) {
  form.Button11->click();

  form.Button13->click();
  form.Button12->click();
  form.Logic.Button8Click();

  EXPECT_EQ(boxes.Texts(BoxKind::Message), std::vector<std::string>{kNotStarted});
  EXPECT_TRUE(List().empty());

  form.Logic.Button7Click();
  form.Logic.Button8Click();

  ASSERT_EQ(boxes.Shown.size(), 2u);
  EXPECT_TRUE(IsReport(boxes.Shown[1].Text));
}

TEST_F(TimedRunsTest, BadNumberOfTestsAtATimer2TickKeepsTheTickResultAndTheTimer) {
  form.Edit3->setText("5");
  form.Button13->click();
  Tick(form.Timer2);
  const std::int64_t startCount = form.Logic.Interval.StartCount;
  const long double calibrated = form.Logic.Interval.CalibratedFrequency;
  form.Edit3->setText("5 tests");

  Tick(form.Timer2);
  const long double firstSeconds =
      form.Logic.Interval.EndCounterSeconds - form.Logic.Interval.StartCounterSeconds;
  Tick(form.Timer2);

  const std::string report = "'5 tests' is not a valid integer value.";
  EXPECT_EQ(boxes.Texts(BoxKind::Error), (std::vector<std::string>{report, report}));
  EXPECT_EQ(boxes.Shown.size(), 2u);
  EXPECT_EQ(form.ListBox1->count(), 2);
  EXPECT_EQ(form.Logic.TestCount, 3);
  EXPECT_TRUE(form.Timer2->isActive());
  EXPECT_EQ(form.Logic.Interval.StartCount, startCount);  // no new Start
  EXPECT_EQ(form.Logic.Interval.CalibratedFrequency, calibrated);
  EXPECT_GT(form.Logic.Interval.EndCounterSeconds - form.Logic.Interval.StartCounterSeconds,
            firstSeconds);

  form.Edit3->setText("5");
  Tick(form.Timer2);
  EXPECT_GT(form.Logic.Interval.StartCount, startCount);  // mended: the run goes on
}

TEST_F(TimedRunsTest, WithoutAPerformanceCounterNoRunStartsAndTheRefusalIsShownOnce) {
  machine.HasCounter = false;
  form.Logic.Started = 0;
  bool timer2RunningAtBox = true;
  boxes.OnShow = [&](const ShownBox&) { timer2RunningAtBox = form.Timer2->isActive(); };

  form.Button11->click();

  EXPECT_EQ(boxes.Texts(BoxKind::Message), std::vector<std::string>{kNoCounter});
  EXPECT_FALSE(form.Timer1->isActive());

  boxes.Shown.clear();
  form.Button13->click();
  Tick(form.Timer2);

  EXPECT_EQ(boxes.Texts(BoxKind::Message), std::vector<std::string>{kNoCounter});
  EXPECT_FALSE(timer2RunningAtBox);  // stopped before the box: the run ends with this refusal
  EXPECT_FALSE(form.Timer2->isActive());
  EXPECT_EQ(form.Logic.Started, 0);
  EXPECT_TRUE(List().empty());
}

// The real timers and the real event loop, with the boxes still scripted: an increasing-time
// run of two ticks ends by itself with its report. Nothing here depends on how long it takes.
TEST_F(TimedRunsTest, IncreasingTimeRunOnRealTimersEndsByItselfWithItsReport) {
  constexpr int kGenerousTimeoutMs = 60000;
  form.Edit2->setText("0.02");
  form.Edit3->setText("1");
  QEventLoop loop;
  boxes.OnShow = [&](const ShownBox&) { loop.quit(); };
  QTimer::singleShot(kGenerousTimeoutMs, &loop, &QEventLoop::quit);

  form.Button11->click();
  loop.exec();

  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_TRUE(IsReport(boxes.Shown[0].Text));
  EXPECT_EQ(form.ListBox1->count(), 2);
  EXPECT_EQ(form.Logic.TestCount, 2);
  EXPECT_FALSE(form.Timer1->isActive());
}

// The real boxes instead of the scripted ones, for the life of the object.
class RealBoxes {
  DesktopBoxes real_;
  testing_support::Installed<Boxes*> installed_{&InstallBoxes, &real_};
};

// The real error box and the real timers. A timer gets no new tick while the handler of its
// last one waits in a box's modal loop: a bad number of tests at a Timer2 tick shows one error
// box at a time, not a growing stack. Another timer ticks on under the box, and Timer2 resumes
// once the box is closed. Ticks are counted, never timed: the box is held open until the other
// timer, at Timer2's period, has ticked several times.
TEST_F(TimedRunsTest, UnderItsOwnErrorBoxTimer2WaitsWhileAnotherTimerTicks) {
  constexpr int kGenerousWaitMs = 60000;
  constexpr int kPeriodMs = 20;
  constexpr int kOtherTicksUnderTheBox = 5;
  const RealBoxes real;
  form.Edit2->setText("0.02");
  form.Edit3->setText("many");

  // The other timer counts its ticks, and closes any box that opens over the one held open, so
  // that a stack of boxes fails the test instead of hanging it.
  QTimer other;
  other.setInterval(kPeriodMs);
  int otherTicks = 0;
  QWidget* held = nullptr;
  int boxesOverTheHeldOne = 0;
  QObject::connect(&other, &QTimer::timeout, [&] {
    ++otherTicks;
    auto* top = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (held != nullptr && top != nullptr && top != held) {
      ++boxesOverTheHeldOne;
      top->reject();
    }
  });
  other.start();

  std::string firstText;
  int countAtFirstBox = -1;
  int countAfterTheOtherTicks = -1;
  bool otherTicked = false;
  int countAtSecondBox = -1;
  bool secondBoxSeen = false;
  testing_support::WhenModalBoxOpens(
      [&](QWidget* box) {
        held = box;
        if (auto* message = qobject_cast<QMessageBox*>(box)) {
          firstText = message->text().toStdString();
        }
        countAtFirstBox = form.Logic.TestCount;
        const int ticksAtOpen = otherTicks;
        otherTicked = QTest::qWaitFor(
            [&] { return otherTicks >= ticksAtOpen + kOtherTicksUnderTheBox; }, kGenerousWaitMs);
        countAfterTheOtherTicks = form.Logic.TestCount;
        held = nullptr;
        QTest::keyClick(box, Qt::Key_Return);
        // The next box is that of Timer2's next tick.
        testing_support::WhenModalBoxOpens(
            [&](QWidget* second) {
              countAtSecondBox = form.Logic.TestCount;
              form.Timer2->stop();
              QTest::keyClick(second, Qt::Key_Return);
              secondBoxSeen = true;
            },
            kGenerousWaitMs);
      },
      kGenerousWaitMs);

  form.Button13->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return secondBoxSeen; }, 3 * kGenerousWaitMs));

  EXPECT_EQ(firstText, "'many' is not a valid integer value.");
  EXPECT_EQ(countAtFirstBox, 1);
  EXPECT_TRUE(otherTicked);
  EXPECT_EQ(countAfterTheOtherTicks, 1);  // no tick of Timer2 under its own box
  EXPECT_EQ(boxesOverTheHeldOne, 0);
  EXPECT_EQ(countAtSecondBox, 2);  // and its next tick once the box was closed
  EXPECT_FALSE(form.Timer2->isActive());
  EXPECT_TRUE(List().empty());  // no tick got as far as a start point to end
}

}  // namespace
