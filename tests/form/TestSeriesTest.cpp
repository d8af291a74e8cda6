#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/form/CalibrationScript.h"
#include "tests/form/FormFixture.h"

namespace {

using testing_support::BoxKind;
using testing_support::QueueSeries;
using testing_support::ShownBox;

struct FormSeriesTest : testing_support::FormFixture {
  FormSeriesTest() {
    // Texts that no series writes, to see whether the fields were touched.
    controls.Texts[Control::Edit1] = "mean before";
    controls.Texts[Control::Edit4] = "deviation before";
  }

  void RunSeries(const char* seconds, const char* tests) {
    controls.Texts[Control::Edit2] = seconds;
    controls.Texts[Control::Edit3] = tests;
    Run(&Form::Button1Click);
  }

  // The busy cursor over Button1 for the whole series, and the default after it.
  void ExpectBusyThenDefault() const {
    const std::vector<std::pair<Control, Cursor>> expected = {{Control::Button1, Cursor::Busy},
                                                              {Control::Button1, Cursor::Default}};
    EXPECT_EQ(controls.CursorChanges, expected);
  }
};

TEST_F(FormSeriesTest, ThreeTestsListEachResultAndShowMeanAndPopulationDeviation) {
  QueueSeries(machine, 233000000, {233012345.6789L, 233012301.001L, 233000000.5L});

  RunSeries("0.5", "3");

  EXPECT_EQ(controls.Entries,
            (std::vector<std::string>{"233012345.6790", "233012301.0010", "233000000.5000"}));
  EXPECT_EQ(controls.Texts[Control::Edit1], "233008215.7270");
  EXPECT_EQ(controls.Texts[Control::Edit4], "5809.0711");  // divisor n; n - 1 gives 7114.6300
  EXPECT_TRUE(machine.CycleReads.empty());  // the warm-up and three tests, nothing more
  EXPECT_TRUE(boxes.Shown.empty());
  ExpectBusyThenDefault();
}

TEST_F(FormSeriesTest, NumberOfTestsIsBroughtIntoOneToAThousand) {
  struct Row {
    const char* tests;
    int runs;
    bool message;
  };
  const Row rows[] = {
      {"0", 1, false}, {"-7", 1, false}, {"1000", 1000, false}, {"1001", 1000, true}};
  machine.StepNanoseconds = 100000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tests);
    controls.Entries.clear();
    controls.CursorChanges.clear();
    boxes.Shown.clear();
    std::size_t linesAtMessage = 99;
    Cursor cursorAtMessage = Cursor::Default;
    boxes.OnShow = [&](const ShownBox&) {
      linesAtMessage = controls.Entries.size();
      cursorAtMessage = controls.Cursors[Control::Button1];
    };

    RunSeries("0.0001", row.tests);

    EXPECT_EQ(controls.Entries,
              std::vector<std::string>(static_cast<std::size_t>(row.runs), "2000000000.0000"));
    EXPECT_EQ(controls.Texts[Control::Edit4], "0.0000");
    if (row.message) {
      EXPECT_EQ(boxes.Texts(BoxKind::Message),
                std::vector<std::string>{" max number = 1000, is set to 1000"});
      EXPECT_EQ(linesAtMessage, 0u);  // before the first test
      EXPECT_EQ(cursorAtMessage, Cursor::Busy);
    } else {
      EXPECT_TRUE(boxes.Shown.empty());
    }
    ExpectBusyThenDefault();
  }
}

TEST_F(FormSeriesTest, UnusableInputEndsTheSeriesAfterTheWarmUpWithTheFieldsAsTheyWere) {
  struct Row {
    const char* seconds;
    const char* tests;
    const char* report;
  };
  const Row rows[] = {
      {"abc", "1", "'abc' is not a valid floating point value."},
      {"0.5", "many", "'many' is not a valid integer value."},
      {"1e400", "1",
       "'1e400' is no usable time for one test: a test lasts at most 1000000 seconds."},
  };
  controls.Entries = {"earlier entry"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seconds);
    boxes.Shown.clear();
    controls.CursorChanges.clear();
    QueueSeries(machine, 233000000, {});
    const int counterReadsBefore = machine.CounterReadCount;

    RunSeries(row.seconds, row.tests);

    EXPECT_EQ(machine.CounterReadCount - counterReadsBefore, 2);  // the warm-up's, no more
    EXPECT_EQ(boxes.Texts(BoxKind::Error), std::vector<std::string>{row.report});
    EXPECT_EQ(controls.Entries, std::vector<std::string>{"earlier entry"});
    EXPECT_EQ(controls.Texts[Control::Edit1], "mean before");
    EXPECT_EQ(controls.Texts[Control::Edit4], "deviation before");
    ExpectBusyThenDefault();
  }
}

TEST_F(FormSeriesTest, WithoutPerformanceCounterOnlyTheMessageIsShown) {
  machine.HasCounter = false;
  const int readsBefore = machine.CycleReadCount + machine.CounterReadCount;

  RunSeries("8", "1");

  EXPECT_EQ(boxes.Texts(BoxKind::Message),
            std::vector<std::string>{
                " Run only on a computer with a Pentium (or compatible) processor "});
  EXPECT_EQ(machine.CycleReadCount + machine.CounterReadCount, readsBefore);
  EXPECT_TRUE(controls.Entries.empty());
  EXPECT_EQ(controls.Texts[Control::Edit1], "mean before");
  ExpectBusyThenDefault();
}

}  // namespace
