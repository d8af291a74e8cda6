#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include "app/Application.h"
#include "app/kalvex.h"
#include "tests/form/ProcessEndAsException.h"
#include "tests/form/ScriptedBoxes.h"
#include "tests/support/ScriptedMachine.h"

namespace {

using testing_support::BoxKind;
using testing_support::ProcessEndAsException;
using testing_support::ProcessEnded;
using testing_support::ScriptedBoxes;
using testing_support::ScriptedMachine;
using testing_support::ShownBox;

// The question, its answers and what the form does before and after them are the form's, tested
// with it (tests/form/FormTest.cpp); here, the Qt window around them.

Application& TheApplication() {
  return *static_cast<Application*>(QCoreApplication::instance());
}

struct StartupTest : ::testing::Test {
  ProcessEndAsException endAsException;
  ScriptedMachine machine;
  ScriptedBoxes boxes;
};

TEST_F(StartupTest, QuestionComesFirstAndYesOpensTheWindowUntilExit) {
  const TForm1* formAtQuestion = nullptr;
  bool visibleAtQuestion = true;
  boxes.OnShow = [&](const ShownBox&) {
    formAtQuestion = Form1;
    visibleAtQuestion = Form1 != nullptr && Form1->isVisible();
  };
  boxes.Answers.push_back({mrYes});
  bool visibleWhileRunning = false;
  QTimer::singleShot(0, [&] {
    visibleWhileRunning = Form1->isVisible();
    Form1->Button2->click();  // Exit
  });

  EXPECT_EQ(RunProgram(TheApplication(), machine), 0);

  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Question);
  EXPECT_NE(formAtQuestion, nullptr);  // Form1 is set before the creation event runs
  EXPECT_FALSE(visibleAtQuestion);
  EXPECT_TRUE(visibleWhileRunning);
  EXPECT_EQ(Form1, nullptr);  // Exit closed the window and the program destroyed it
}

TEST_F(StartupTest, ARefusalEndsTheProcessFromTheHiddenWindow) {
  boxes.Answers = {{mrNo}};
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
    RunProgram(TheApplication(), machine);
    ADD_FAILURE() << "the program went on after the refusal";
  } catch (const ProcessEnded& end) {
    status = end.status;
  }

  EXPECT_EQ(status, 0);
  EXPECT_NE(formAtMessage, nullptr);
  EXPECT_FALSE(visibleAtMessage);
}

TEST_F(StartupTest, Form1IsTheWindowFromTheStartOfItsConstructionUntilItGoes) {
  const TForm1* formAtQuestion = nullptr;
  boxes.OnShow = [&](const ShownBox&) { formAtQuestion = Form1; };
  {
    const TForm1 form(machine);
    EXPECT_EQ(formAtQuestion, &form);
    EXPECT_EQ(Form1, &form);
  }
  EXPECT_EQ(Form1, nullptr);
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
