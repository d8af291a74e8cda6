#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/kalvex.h"
#include "form/ProcessEnd.h"
#include "tests/form/ScriptedBoxes.h"
#include "tests/support/ScriptedMachine.h"

namespace {

using testing_support::BoxKind;
using testing_support::ScriptedBoxes;
using testing_support::ScriptedMachine;
using testing_support::ShownBox;

constexpr const char* kQuestion =
    "This program will work only on a computer with a Pentium (or compartible) processor. \n"
    "Has this computer a Pentium (or compartible) processor ? \n";

// The end of the process as an exception, so that a test sees what came before it. It is no
// std::exception, so nothing on its way mistakes it for an error to report.
struct ProcessEnded {
  int status;
};
void ThrowProcessEnded(int status) {
  throw ProcessEnded{status};
}

Application& TheApplication() {
  return *static_cast<Application*>(QCoreApplication::instance());
}

int CounterReads(const ScriptedMachine& machine) {
  return machine.CycleReadCount + machine.CounterReadCount + machine.LocalTimeReadCount;
}

struct StartupTest : ::testing::Test {
  StartupTest() : previousEnd(ReplaceProcessEnd(&ThrowProcessEnded)) {}
  ~StartupTest() override { ReplaceProcessEnd(previousEnd); }

  ScriptedMachine machine;
  ScriptedBoxes boxes;
  ProcessEndFunction previousEnd;
};

TEST_F(StartupTest, QuestionComesFirstAndYesOpensTheWindowUntilExit) {
  const TForm1* formAtQuestion = nullptr;
  bool visibleAtQuestion = true;
  int readsAtQuestion = -1;
  boxes.OnShow = [&](const ShownBox&) {
    formAtQuestion = Form1;
    visibleAtQuestion = Form1 != nullptr && Form1->isVisible();
    readsAtQuestion = CounterReads(machine);
  };
  boxes.Answers.push_back({mrYes});
  bool visibleWhileRunning = false;
  int readsWhileRunning = 0;
  QTimer::singleShot(0, [&] {
    visibleWhileRunning = Form1->isVisible();
    readsWhileRunning = CounterReads(machine);
    Form1->Button2->click();  // Exit
  });

  EXPECT_EQ(RunProgram(TheApplication(), machine), 0);

  ASSERT_EQ(boxes.Shown.size(), 1u);
  const ShownBox& question = boxes.Shown[0];
  EXPECT_EQ(question.Kind, BoxKind::Question);
  EXPECT_EQ(question.Text, kQuestion);
  EXPECT_EQ(question.Type, mtConfirmation);
  EXPECT_EQ(question.Buttons, (TMsgDlgButtons{mbYes, mbNo}));
  EXPECT_EQ(question.HelpContext, 0);
  EXPECT_NE(formAtQuestion, nullptr);  // Form1 is set before the creation event runs
  EXPECT_FALSE(visibleAtQuestion);
  EXPECT_EQ(readsAtQuestion, 0);  // the time base is built only after the answer
  EXPECT_TRUE(visibleWhileRunning);
  EXPECT_GT(readsWhileRunning, 0);  // its first estimate has been made by then
  EXPECT_EQ(Form1, nullptr);        // Exit closed the window and the program destroyed it
}

TEST_F(StartupTest, AnyAnswerButYesEndsTheProcessWithStatusZeroBeforeTheTimeBase) {
  for (const TModalResult answer : {mrNo, mrCancel, mrNone}) {
    SCOPED_TRACE(answer);
    ScriptedMachine untouched;
    boxes.Shown.clear();
    boxes.Answers = {{answer}};
    const TForm1* formAtMessage = nullptr;
    bool visibleAtMessage = true;
    boxes.OnShow = [&](const ShownBox& box) {
      if (box.Kind == BoxKind::Message) {
        formAtMessage = Form1;
        visibleAtMessage = Form1 != nullptr && Form1->isVisible();
      }
    };

    int status = -1;
    try {
      RunProgram(TheApplication(), untouched);
      ADD_FAILURE() << "the program went on after the refusal";
    } catch (const ProcessEnded& end) {
      status = end.status;
    }

    EXPECT_EQ(status, 0);
    EXPECT_EQ(boxes.Texts(BoxKind::Question), std::vector<std::string>{kQuestion});
    EXPECT_EQ(boxes.Texts(BoxKind::Message), std::vector<std::string>{" Program will be closed. "});
    EXPECT_NE(formAtMessage, nullptr);
    EXPECT_FALSE(visibleAtMessage);
    EXPECT_EQ(CounterReads(untouched), 0);  // the time base was never built
    EXPECT_TRUE(untouched.Messages.empty());
  }
}

TEST_F(StartupTest, WithoutAPerformanceCounterTheTimeBaseSpeaksAfterTheQuestion) {
  machine.HasCounter = false;
  std::size_t machineMessagesAtQuestion = 1;
  boxes.OnShow = [&](const ShownBox&) { machineMessagesAtQuestion = machine.Messages.size(); };

  TForm1 form(machine);

  EXPECT_EQ(machineMessagesAtQuestion, 0u);
  EXPECT_EQ(machine.Messages, std::vector<std::string>{
                                  " Run the program only on computer with a Pentium processor "});
  EXPECT_EQ(Form1, &form);
}

TEST_F(StartupTest, AnErrorDuringStartUpIsShownAndTheProgramStillReturnsZero) {
  // Both performance-counter reads of the first calibration fall on the same tick.
  machine.CounterReads = {7, 7};
  bool windowShown = false;
  boxes.OnShow = [&](const ShownBox&) {
    windowShown = windowShown || (Form1 != nullptr && Form1->isVisible());
  };

  EXPECT_EQ(RunProgram(TheApplication(), machine), 0);

  ASSERT_EQ(boxes.Shown.size(), 2u);
  EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Question);
  EXPECT_EQ(boxes.Shown[1].Kind, BoxKind::Error);
  EXPECT_EQ(boxes.Shown[1].Text, "Floating point division by zero.");
  EXPECT_FALSE(windowShown);
  EXPECT_EQ(Form1, nullptr);
}

TEST(StartupDeathTest, RefusalEndsTheRealProcessWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ScriptedMachine machine;
        ScriptedBoxes boxes;
        boxes.Answers.push_back({mrNo});
        RunProgram(TheApplication(), machine);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
