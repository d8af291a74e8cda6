#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdint>
#include <string>
#include <vector>

#include "app/kalvex.h"
#include "platform/NumberText.h"
#include "tests/app/WindowLooks.h"
#include "tests/form/CalibrationScript.h"
#include "tests/form/ScriptedBoxes.h"
#include "tests/support/ScriptedMachine.h"

namespace {

using testing_support::BoxKind;
using testing_support::Entries;
using testing_support::HasBusyCursor;
using testing_support::HasDefaultCursor;
using testing_support::QueueSeries;
using testing_support::ShownBox;

constexpr const char* kNoCounterMessage =
    " Run only on a computer with a Pentium (or compatible) processor ";

struct TestSeriesTest : ::testing::Test {
  TestSeriesTest() {
    form.show();
    boxes.Shown.clear();  // the start-up question
    // Texts that no series writes, to see whether the fields were touched.
    form.Edit1->setText(QStringLiteral("mean before"));
    form.Edit4->setText(QStringLiteral("deviation before"));
  }

  void RunSeries(const char* seconds, const char* tests) {
    form.Edit2->setText(QString::fromLatin1(seconds));
    form.Edit3->setText(QString::fromLatin1(tests));
    form.Button1->click();
  }

  std::string Edit1() const { return form.Edit1->text().toStdString(); }
  std::string Edit4() const { return form.Edit4->text().toStdString(); }

  testing_support::ScriptedMachine machine;
  testing_support::ScriptedBoxes boxes;
  TForm1 form{machine};
};

TEST_F(TestSeriesTest, ThreeTestsListEachResultAndShowMeanAndPopulationDeviation) {
  QueueSeries(machine, 233000000, {233012345.6789L, 233012301.001L, 233000000.5L});

  RunSeries("0.5", "3");

  EXPECT_EQ(Entries(*form.ListBox1),
            (std::vector<std::string>{"233012345.6790", "233012301.0010", "233000000.5000"}));
  EXPECT_EQ(Edit1(), "233008215.7270");
  EXPECT_EQ(Edit4(), "5809.0711");  // divisor n = 3; n - 1 would give 7114.6300
  // The field is too narrow for a ten-digit frequency: its leading digits are the ones shown.
  EXPECT_EQ(form.Edit1->cursorPosition(), 0);
  EXPECT_EQ(form.Edit4->cursorPosition(), 0);
  // The warm-up and three tests, each with one pass of its wait loop, and nothing more.
  EXPECT_TRUE(machine.CycleReads.empty());
  EXPECT_TRUE(machine.CounterReads.empty());
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_TRUE(HasDefaultCursor(*form.Button1));
}

TEST_F(TestSeriesTest, EachTestIsScaledByTheResultBeforeIt) {
  // On a steady 2 GHz counter the warm-up at its first guess of 233 MHz waits
  // 0.5 * 233 MHz / 2 GHz = 58.25 ms; every later test is scaled by a 2 GHz result and waits
  // the entered 10 ms. A test scaled by the first guess would wait only 1.165 ms.
  constexpr std::int64_t kExpectedNanoseconds = 58250000 + 2 * 10000000;
  constexpr std::int64_t kReadsOfSlack = 30;
  const std::int64_t before = machine.NowNanoseconds;

  RunSeries("0.01", "2");

  const std::int64_t elapsed = machine.NowNanoseconds - before;
  EXPECT_GE(elapsed, kExpectedNanoseconds);
  EXPECT_LE(elapsed, kExpectedNanoseconds + kReadsOfSlack * machine.StepNanoseconds);
  EXPECT_EQ(Entries(*form.ListBox1),
            (std::vector<std::string>{"2000000000.0000", "2000000000.0000"}));
}

TEST_F(TestSeriesTest, NumberOfTestsIsBroughtIntoOneToAThousand) {
  struct Row {
    const char* tests;
    int runs;
    bool message;
  };
  const Row rows[] = {
      {"0", 1, false},      {"-7", 1, false},           {"1000", 1000, false},
      {"1001", 1000, true}, {"2147483647", 1000, true},
  };
  // Tests of a tenth of a millisecond on a clock that moves as much per read keep a thousand
  // of them quick.
  machine.StepNanoseconds = 100000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tests);
    form.ListBox1->clear();
    boxes.Shown.clear();
    int linesAtMessage = -1;
    bool busyAtMessage = false;
    boxes.OnShow = [&](const ShownBox&) {
      linesAtMessage = form.ListBox1->count();
      busyAtMessage = HasBusyCursor(*form.Button1);
    };

    RunSeries("0.0001", row.tests);

    EXPECT_EQ(form.ListBox1->count(), row.runs);
    const std::vector<std::string> expectedLines(static_cast<std::size_t>(row.runs),
                                                 "2000000000.0000");
    EXPECT_EQ(Entries(*form.ListBox1), expectedLines);
    EXPECT_EQ(Edit1(), "2000000000.0000");
    EXPECT_EQ(Edit4(), "0.0000");
    if (row.message) {
      ASSERT_EQ(boxes.Shown.size(), 1u);
      EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Message);
      EXPECT_EQ(boxes.Shown[0].Text, " max number = 1000, is set to 1000");
      EXPECT_EQ(linesAtMessage, 0);  // before the first test
      EXPECT_TRUE(busyAtMessage);
    } else {
      EXPECT_TRUE(boxes.Shown.empty());
    }
    EXPECT_TRUE(HasDefaultCursor(*form.Button1));
  }
}

// A text that does not convert, or a time for one test that would keep the window frozen for
// longer than a million seconds (or for good), is refused once the warm-up is done.
TEST_F(TestSeriesTest, UnusableInputEndsTheSeriesAfterTheWarmUp) {
  struct Row {
    const char* seconds;
    const char* tests;
    std::string report;
  };
  const std::string tooLong =
      " is no usable time for one test: a test lasts at most 1000000 seconds.";
  const Row rows[] = {
      {"abc", "1", "'abc' is not a valid floating point value."},
      {"", "1", "'' is not a valid floating point value."},
      {"0.5", "2.5", "'2.5' is not a valid integer value."},
      {"0.5", "many", "'many' is not a valid integer value."},
      {"1e400", "1", "'1e400'" + tooLong},
      {"1000000.0001", "1", "'1000000.0001'" + tooLong},
      {" 86400000 ", "1", "' 86400000 '" + tooLong},
      {"1e400", "many", "'1e400'" + tooLong},  // the time is read first
  };
  form.ListBox1->addItem(QStringLiteral("earlier entry"));
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.seconds) + " / " + row.tests);
    boxes.Shown.clear();
    QueueSeries(machine, 233000000, {});
    const int counterReadsBefore = machine.CounterReadCount;

    RunSeries(row.seconds, row.tests);

    EXPECT_EQ(machine.CounterReadCount - counterReadsBefore, 2);  // the warm-up's, no more
    EXPECT_TRUE(machine.CycleReads.empty());
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Error);
    EXPECT_EQ(boxes.Shown[0].Text, row.report);
    EXPECT_EQ(Entries(*form.ListBox1), std::vector<std::string>{"earlier entry"});
    EXPECT_EQ(Edit1(), "mean before");
    EXPECT_EQ(Edit4(), "deviation before");
    EXPECT_EQ(form.Edit2->text().toStdString(), row.seconds);
    EXPECT_EQ(form.Edit3->text().toStdString(), row.tests);
    EXPECT_TRUE(HasDefaultCursor(*form.Button1));
  }
}

TEST_F(TestSeriesTest, ConversionErrorQuotesATextHoldingANulWhole) {
  QueueSeries(machine, 233000000, {});
  const std::string seconds(
      "1\0"
      "5",
      3);
  form.Edit2->setText(QString::fromLatin1(seconds.data(), static_cast<qsizetype>(seconds.size())));
  form.Edit3->setText(QStringLiteral("1"));
  form.Button1->click();

  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Text, "'" + seconds + "' is not a valid floating point value.");
}

// Up to a million seconds a time is measured as entered, and so is a time of zero or less,
// which ends each test after the shortest wait.
TEST_F(TestSeriesTest, TimesUpToAMillionSecondsAreMeasured) {
  constexpr std::uint64_t kHz = 233000000;
  constexpr std::int64_t kSeconds = 1000000;
  for (const char* seconds : {"1000000", "999999.9999", "0", "-5"}) {
    SCOPED_TRACE(seconds);
    form.ListBox1->clear();
    boxes.Shown.clear();
    // The warm-up, then one test whose single wait-loop read lies a million seconds on.
    QueueSeries(machine, kHz, {});
    testing_support::QueueCalibration(machine, kHz * kSeconds, kSeconds * machine.PerformanceHz);

    RunSeries(seconds, "1");

    EXPECT_TRUE(boxes.Shown.empty());
    EXPECT_EQ(Entries(*form.ListBox1), std::vector<std::string>{"233000000.0000"});
    EXPECT_TRUE(machine.CycleReads.empty());  // each calibration took its queued reads
    EXPECT_EQ(Edit1(), "233000000.0000");
  }
}

TEST_F(TestSeriesTest, FailingCalibrationKeepsTheLinesBeforeItAndTheFields) {
  QueueSeries(machine, 233000000, {233012345.6789L, 233012301.001L});
  // The third test's two performance-counter reads fall on the same tick.
  testing_support::QueueCalibration(machine, 2330000000000, 0);

  RunSeries("0.5", "5");

  EXPECT_EQ(Entries(*form.ListBox1),
            (std::vector<std::string>{"233012345.6790", "233012301.0010"}));
  EXPECT_EQ(Edit1(), "mean before");
  EXPECT_EQ(Edit4(), "deviation before");
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Error);
  EXPECT_EQ(boxes.Shown[0].Text, "Floating point division by zero.");
  EXPECT_TRUE(HasDefaultCursor(*form.Button1));
}

TEST_F(TestSeriesTest, SecondSeriesAppendsAndShowsOnlyItsOwnMeanAndDeviation) {
  QueueSeries(machine, 233000000, {2000000000, 2000000100});
  RunSeries("0.5", "2");
  EXPECT_EQ(Edit1(), "2000000050.0000");
  EXPECT_EQ(Edit4(), "50.0000");

  QueueSeries(machine, 233000000, {233012345.6788L, 233012301.002L});
  RunSeries("0.5", "2");

  EXPECT_EQ(Entries(*form.ListBox1),
            (std::vector<std::string>{"2000000000.0000", "2000000100.0000", "233012345.6790",
                                      "233012301.0020"}));
  EXPECT_EQ(Edit1(), "233012323.3400");
  EXPECT_EQ(Edit4(), "22.3384");
  EXPECT_TRUE(boxes.Shown.empty());
}

TEST_F(TestSeriesTest, WithoutPerformanceCounterOnlyTheMessageIsShown) {
  machine.HasCounter = false;
  form.ListBox1->addItem(QStringLiteral("earlier entry"));
  const int cycleReadsBefore = machine.CycleReadCount;
  const int counterReadsBefore = machine.CounterReadCount;
  bool busyAtMessage = false;
  boxes.OnShow = [&](const ShownBox&) { busyAtMessage = HasBusyCursor(*form.Button1); };

  RunSeries("8", "1");

  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Message);
  EXPECT_EQ(boxes.Shown[0].Text, kNoCounterMessage);
  EXPECT_TRUE(busyAtMessage);
  EXPECT_TRUE(HasDefaultCursor(*form.Button1));
  EXPECT_EQ(machine.CycleReadCount, cycleReadsBefore);
  EXPECT_EQ(machine.CounterReadCount, counterReadsBefore);
  EXPECT_EQ(Entries(*form.ListBox1), std::vector<std::string>{"earlier entry"});
  EXPECT_EQ(Edit1(), "mean before");
  EXPECT_EQ(Edit4(), "deviation before");
}

// The real counters: only that the series runs and gives frequencies a processor can have.
TEST(TestSeriesOnRealCountersTest, TwoShortTestsListTwoPlausibleFrequencies) {
  testing_support::ScriptedBoxes boxes;
  TForm1 form;
  form.Edit2->setText(QStringLiteral("0.05"));
  form.Edit3->setText(QStringLiteral("2"));

  form.Button1->click();

  EXPECT_EQ(boxes.Texts(BoxKind::Error), std::vector<std::string>{});
  const std::vector<std::string> lines = Entries(*form.ListBox1);
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    const long double hz = platform::StrToFloat(line);
    EXPECT_GT(hz, 1e7L) << line;
    EXPECT_LT(hz, 1e11L) << line;
  }
  EXPECT_FALSE(form.Edit1->text().isEmpty());
  EXPECT_FALSE(form.Edit4->text().isEmpty());
}

}  // namespace
