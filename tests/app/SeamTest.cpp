#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/AppMachine.h"
#include "form/Boxes.h"
#include "form/SaveDialog.h"
#include "tests/form/ScriptedBoxes.h"

namespace {

using testing_support::BoxKind;
using testing_support::ScriptedBoxes;

TEST(BoxSeamTest, EnterAndEscapePressTheButtonsThatBoxesAlwaysChose) {
  struct Row {
    TMsgDlgButtons buttons;
    TMsgDlgBtn enter;
    TMsgDlgBtn escape;
  };
  const Row rows[] = {
      {{mbYes, mbNo}, mbYes, mbNo},
      {{mbOK}, mbOK, mbOK},
      {{mbOK, mbCancel}, mbOK, mbCancel},
      {{mbYes, mbNo, mbCancel}, mbYes, mbCancel},
      {{mbAbort, mbRetry, mbIgnore}, mbAbort, mbIgnore},
      {{mbNo, mbYes}, mbYes, mbNo},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DefaultButton(row.buttons), row.enter);
    EXPECT_EQ(EscapeButton(row.buttons), row.escape);
  }
}

TEST(BoxSeamTest, FreeFunctionsGoToTheInstalledBoxesUntilTheyAreRemoved) {
  Boxes* before = &InstalledBoxes();
  {
    ScriptedBoxes boxes;
    EXPECT_EQ(&InstalledBoxes(), &boxes);
    boxes.Answers = {{mrNo}, {mrOk, "typed"}};

    EXPECT_EQ(MessageDlg("question", mtConfirmation, {mbYes, mbNo}, 0), mrNo);
    EXPECT_EQ(InputBox("caption", "prompt", "default"), "typed");
    // With no answers left, Enter for questions and the default text for input boxes.
    EXPECT_EQ(MessageDlg("question", mtConfirmation, {mbYes, mbNo}, 0), mrYes);
    EXPECT_EQ(InputBox("caption", "prompt", "default"), "default");
    ShowMessage("message");

    EXPECT_EQ(boxes.Shown.size(), 5u);
    EXPECT_EQ(boxes.Texts(BoxKind::Message), std::vector<std::string>{"message"});
  }
  EXPECT_EQ(&InstalledBoxes(), before);
}

TEST(BoxSeamTest, SaveDialogKeepsTheChosenNameAndKeepsTheOldOneOnCancel) {
  ScriptedBoxes boxes;
  SaveDialog dialog;
  boxes.Answers = {{mrOk, "/tmp/first.txt"}, {mrCancel, "/tmp/ignored.txt"}};

  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "/tmp/first.txt");
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "/tmp/first.txt");
  EXPECT_EQ(boxes.Shown.size(), 2u);
  EXPECT_EQ(boxes.Shown[1].Kind, BoxKind::SaveFile);
}

TEST(BoxSeamTest, TheProgramsMachineShowsTheTimeBasesMessagesInThePlainBox) {
  ScriptedBoxes boxes;
  AppMachine::Instance().ShowMessage(" Run the program only on computer with a Pentium processor ");
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Message);
  EXPECT_EQ(boxes.Shown[0].Text, " Run the program only on computer with a Pentium processor ");
}

}  // namespace
