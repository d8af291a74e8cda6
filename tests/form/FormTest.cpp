#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "form/ControlTable.h"
#include "form/Form.h"
#include "tests/form/FormFixture.h"
#include "tests/form/ProcessEndAsException.h"
#include "tests/form/ScriptedBoxes.h"
#include "tests/form/ScriptedControls.h"
#include "tests/support/ScriptedMachine.h"

namespace {

using testing_support::BoxKind;
using testing_support::FormFixture;
using testing_support::ProcessEndAsException;
using testing_support::ProcessEnded;
using testing_support::ScriptedBoxes;
using testing_support::ScriptedControls;
using testing_support::ScriptedMachine;
using testing_support::ShownBox;

constexpr const char* kQuestion =
    "This program will work only on a computer with a Pentium (or compartible) processor. \n"
    "Has this computer a Pentium (or compartible) processor ? \n";

int Reads(const ScriptedMachine& machine) {
  return machine.CycleReadCount + machine.CounterReadCount + machine.LocalTimeReadCount;
}

TEST(FormStartTest, QuestionComesBeforeTheTimeBaseAndYesLeavesTheControlsAsDrawn) {
  ScriptedMachine machine;
  ScriptedBoxes boxes;
  ScriptedControls controls;
  int readsAtQuestion = -1;
  boxes.OnShow = [&](const ShownBox&) { readsAtQuestion = Reads(machine); };
  boxes.Answers.push_back({mrYes});

  const Form form(controls, machine);

  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Question);
  EXPECT_EQ(boxes.Shown[0].Text, kQuestion);
  EXPECT_EQ(boxes.Shown[0].Type, mtConfirmation);
  EXPECT_EQ(boxes.Shown[0].Buttons, (TMsgDlgButtons{mbYes, mbNo}));
  EXPECT_EQ(boxes.Shown[0].HelpContext, 0);
  EXPECT_EQ(readsAtQuestion, 0);
  EXPECT_GT(Reads(machine), 0);  // the time base's first estimate, after the answer
  EXPECT_FALSE(controls.Closed);
  EXPECT_EQ(form.Started, 0);
  EXPECT_EQ(form.TestCount, 0);
  EXPECT_EQ(form.LastResult, 0.0L);
  const ScriptedControls untouched;
  EXPECT_EQ(controls.Texts, untouched.Texts);
  EXPECT_EQ(controls.Shown, untouched.Shown);
  EXPECT_TRUE(controls.Entries.empty());
  EXPECT_TRUE(controls.CursorChanges.empty());
}

TEST(FormStartTest, AnyAnswerButYesClosesTheWindowAndEndsWithStatusZeroBeforeTheTimeBase) {
  const ProcessEndAsException endAsException;
  for (const TModalResult answer : {mrNo, mrCancel, mrNone}) {
    SCOPED_TRACE(answer);
    ScriptedMachine machine;
    ScriptedBoxes boxes;
    ScriptedControls controls;
    boxes.Answers = {{answer}};
    bool closedAtMessage = true;
    boxes.OnShow = [&](const ShownBox& box) {
      if (box.Kind == BoxKind::Message) {
        closedAtMessage = controls.Closed;
      }
    };

    int status = -1;
    try {
      const Form form(controls, machine);
      ADD_FAILURE() << "the form went on after the refusal";
    } catch (const ProcessEnded& end) {
      status = end.status;
    }

    EXPECT_EQ(status, 0);
    EXPECT_EQ(boxes.Texts(BoxKind::Question), std::vector<std::string>{kQuestion});
    EXPECT_EQ(boxes.Texts(BoxKind::Message), std::vector<std::string>{" Program will be closed. "});
    EXPECT_FALSE(closedAtMessage);  // the message first, then the window closes
    EXPECT_TRUE(controls.Closed);
    EXPECT_EQ(Reads(machine), 0);
    EXPECT_TRUE(machine.Messages.empty());  // the time base was never built
  }
}

TEST(FormStartTest, WithoutAPerformanceCounterTheTimeBaseSpeaksAfterTheQuestion) {
  ScriptedMachine machine;
  ScriptedBoxes boxes;
  ScriptedControls controls;
  machine.HasCounter = false;
  std::size_t machineMessagesAtQuestion = 1;
  boxes.OnShow = [&](const ShownBox&) { machineMessagesAtQuestion = machine.Messages.size(); };

  const Form form(controls, machine);

  EXPECT_EQ(machineMessagesAtQuestion, 0u);
  EXPECT_EQ(machine.Messages, std::vector<std::string>{
                                  " Run the program only on computer with a Pentium processor "});
  EXPECT_FALSE(controls.Closed);
}

using FormHandlersTest = FormFixture;

TEST_F(FormHandlersTest, HelpShowsTwentyFiveLinesInOnePlainBox) {
  form.Button3Click();

  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Message);
  const std::string& text = boxes.Shown[0].Text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.rfind("Use this program only with a Pentium (or compatible) processor. \n", 0),
            0u);
  EXPECT_NE(text.find("\n  \n no warranty \n"), std::string::npos);
}

TEST_F(FormHandlersTest, InfoShowsTheAddressesAndChangesNothingWhateverTheAnswer) {
  for (const testing_support::BoxAnswer& answer :
       {testing_support::BoxAnswer{mrOk, "edited"}, testing_support::BoxAnswer{mrCancel, ""}}) {
    boxes.Shown.clear();
    boxes.Answers = {answer};
    const ScriptedControls before = controls;

    form.Button4Click();

    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Input);
    EXPECT_EQ(boxes.Shown[0].Caption, "This program is written by Vorlan");
    EXPECT_EQ(boxes.Shown[0].Text, "eMail: " CPUFREQ_AUTHOR_EMAIL "    Hompage: ");
    EXPECT_EQ(boxes.Shown[0].Default, CPUFREQ_HOMEPAGE);
    EXPECT_EQ(controls.Texts, before.Texts);
    EXPECT_EQ(controls.Entries, before.Entries);
    EXPECT_FALSE(controls.Closed);
  }
}

TEST_F(FormHandlersTest, ExitClosesTheWindowAndShowsNothing) {
  form.Button2Click();
  EXPECT_TRUE(controls.Closed);
  EXPECT_TRUE(boxes.Shown.empty());
}

// Every front end finds a control's row at the index of its name, and every control by one name.
TEST(ControlTableTest, EachRowStandsAtItsControlAndNamesItOnce) {
  std::set<std::string> names;
  for (int i = 0; i < kControlCount; ++i) {
    const ControlRow& row = kControlTable[static_cast<std::size_t>(i)];
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(static_cast<int>(row.Id), i);
    EXPECT_TRUE(names.insert(row.Name).second);
    if (row.Parent) {
      // A parent comes first, so a front end can create the controls in table order.
      EXPECT_LT(static_cast<int>(*row.Parent), i);
      EXPECT_EQ(RowOf(*row.Parent).Kind, ControlKind::GroupBox);
    }
  }
  EXPECT_FALSE(names.contains(kWindowRow.Name));
}

// Both front ends give the keyboard this order; their tests check their windows against it.
TEST(ControlTableTest, KeyboardOrderHoldsEveryButtonEditAndListOnceByTheirPlaces) {
  const std::vector<Control> order = KeyboardOrder();
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), Control::Button1);  // the window opens on it
  for (std::size_t i = 1; i < order.size(); ++i) {
    EXPECT_LT(*RowOf(order[i - 1]).TabOrder, *RowOf(order[i]).TabOrder) << RowOf(order[i]).Name;
  }
  for (const ControlRow& row : kControlTable) {
    const auto listed = std::count(order.begin(), order.end(), row.Id);
    const bool takesTheKeyboard =
        row.Kind != ControlKind::Label && row.Kind != ControlKind::GroupBox;
    EXPECT_EQ(listed, takesTheKeyboard ? 1 : 0) << row.Name;
  }
}

// Every button of the table runs one handler, and the timers tick into End and Timer2Timer.
TEST(ControlTableTest, EveryButtonHasItsClickHandlerAndEachTimerItsTick) {
  std::set<Control> clicked;
  for (const ClickRow& row : kClickHandlers) {
    EXPECT_EQ(RowOf(row.Button).Kind, ControlKind::Button) << RowOf(row.Button).Name;
    EXPECT_TRUE(clicked.insert(row.Button).second) << RowOf(row.Button).Name;
  }
  for (const ControlRow& row : kControlTable) {
    EXPECT_EQ(row.Kind == ControlKind::Button, clicked.contains(row.Id)) << row.Name;
  }
  EXPECT_EQ(kTickHandlers[0].Source, Timer::Timer1);
  EXPECT_EQ(kTickHandlers[0].Handler, &Form::Button8Click);
  EXPECT_EQ(kTickHandlers[1].Source, Timer::Timer2);
  EXPECT_EQ(kTickHandlers[1].Handler, &Form::Timer2Timer);
}

}  // namespace
