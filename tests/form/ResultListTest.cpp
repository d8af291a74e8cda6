#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/form/FormFixture.h"

namespace {

using testing_support::BoxKind;
using testing_support::ShownBox;

using FormResultListTest = testing_support::FormFixture;

TEST_F(FormResultListTest, MeanAndDeviationGoToTwoInputBoxesAndEachFieldAfterItsBox) {
  controls.Entries = {"1.0000", "2.0000", "3.0000", "4.0000"};
  std::vector<std::string> edit1AtBox;
  boxes.OnShow = [&](const ShownBox&) { edit1AtBox.push_back(controls.Texts[Control::Edit1]); };
  boxes.Answers = {{mrOk, "typed over"}, {mrCancel, ""}};

  form.Button6Click();

  ASSERT_EQ(boxes.Shown.size(), 2u);
  EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Input);
  EXPECT_EQ(boxes.Shown[0].Caption, "  Frequency of the CPU");
  EXPECT_EQ(boxes.Shown[0].Text, " mean ");
  EXPECT_EQ(boxes.Shown[0].Default, "2.5000");
  EXPECT_EQ(boxes.Shown[1].Caption, "  Standard devation ");
  EXPECT_EQ(boxes.Shown[1].Text, "  ");
  EXPECT_EQ(boxes.Shown[1].Default, "1.1180");  // the square root of 1.25: divisor n
  EXPECT_EQ(edit1AtBox, (std::vector<std::string>{"", "2.5000"}));
  EXPECT_EQ(controls.Texts[Control::Edit1], "2.5000");
  EXPECT_EQ(controls.Texts[Control::Edit4], "1.1180");
}

TEST_F(FormResultListTest, MeanOfAnEmptyListOrOfAnEntryThatIsNoNumberShowsNoBox) {
  form.Button6Click();
  EXPECT_TRUE(boxes.Shown.empty());

  controls.Entries = {"1.0000", "junk"};
  Run(&Form::Button6Click);
  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            std::vector<std::string>{"'junk' is not a valid floating point value."});
  EXPECT_EQ(boxes.Texts(BoxKind::Input), std::vector<std::string>{});
  EXPECT_EQ(controls.Texts[Control::Edit1], "");
}

TEST_F(FormResultListTest, DeleteSelectedRemovesTheSelectedEntryOnlyAndClearEmptiesTheList) {
  struct Row {
    int selected;
    std::vector<std::string> left;
  };
  const Row rows[] = {{-1, {"a", "b", "c"}}, {0, {"b", "c"}}, {2, {"a", "b"}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.selected);
    controls.Entries = {"a", "b", "c"};
    controls.Selected = row.selected;

    form.Button10Click();

    EXPECT_EQ(controls.Entries, row.left);
    EXPECT_EQ(controls.Selected, -1);
  }
  controls.Texts[Control::Edit1] = "2.5000";
  form.Button9Click();
  EXPECT_TRUE(controls.Entries.empty());
  EXPECT_EQ(controls.Texts[Control::Edit1], "2.5000");  // the fields keep their texts
  EXPECT_TRUE(boxes.Shown.empty());
}

TEST_F(FormResultListTest, SaveWritesTheListToTheChosenFileAndOffersThatNameNextTime) {
  controls.Entries = {"233012345.6790", "233012301.0010"};
  boxes.Answers = {{mrOk, "/tmp/list.txt"}, {mrCancel, "/tmp/other.txt"}};

  form.Button5Click();
  form.Button5Click();  // cancelled: nothing written

  ASSERT_EQ(boxes.Shown.size(), 2u);
  EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::SaveFile);
  EXPECT_EQ(boxes.Shown[0].Default, "");
  EXPECT_EQ(boxes.Shown[1].Default, "/tmp/list.txt");
  ASSERT_EQ(controls.Saved.size(), 1u);
  EXPECT_EQ(controls.Saved[0].FileName, "/tmp/list.txt");
  EXPECT_EQ(controls.Saved[0].Entries, controls.Entries);
}

}  // namespace
