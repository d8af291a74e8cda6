/*
 * Drives the real window through messages and reads its controls back, while the machine and the
 * boxes are scripted. A test first fills the fields or the list and queues what the next box shall
 * answer, then clicks. The click is a sent message, so its handler has finished when the call
 * returns, and the list, the fields, the recorded boxes and the files can be checked at once. The
 * fixture is built anew for each test, so no entry or answer carries over.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "form/ControlTable.h"
#include "tests/form/CalibrationScript.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/win32/Win32Fixture.h"
#include "win32/Wide.h"

namespace {

using testing_support::BoxKind;

struct Win32WindowTest : testing_support::Win32Fixture {};

std::wstring ClassOf(HWND control) {
  wchar_t name[64] = {};
  GetClassNameW(control, name, 64);
  return name;
}

const wchar_t* ExpectedClass(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label:
      return L"Static";
    case ControlKind::Edit:
      return L"Edit";
    case ControlKind::List:
      return L"ListBox";
    case ControlKind::Button:
    case ControlKind::GroupBox:
      break;
  }
  // Win32 has no class of its own for a group box: it is a Button with another style, so both
  // kinds share this return.
  return L"Button";
}

// Binary mode keeps the carriage returns, which text mode would drop on Windows. A file that
// cannot be opened gives an empty string.
std::string FileBytes(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(Win32WindowTest, EveryControlIsBuiltAtItsTablePlaceWithItsCaptionAndState) {
  // The places below are compared unscaled, so any other DPI ends the test here.
  ASSERT_EQ(program.Window.Dpi(), 96u);  // wine's null driver: the table's own pixels
  RECT client{};
  GetClientRect(program.Window.Handle(), &client);
  EXPECT_EQ(client.right, kWindowRow.ClientWidth);
  EXPECT_EQ(client.bottom, kWindowRow.ClientHeight);
  wchar_t caption[64] = {};
  GetWindowTextW(program.Window.Handle(), caption, 64);
  EXPECT_EQ(FromWide(caption), kWindowRow.Caption);

  for (const ControlRow& row : kControlTable) {
    SCOPED_TRACE(row.Name);
    HWND control = Handle(row.Id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ClassOf(control), ExpectedClass(row.Kind));
    HWND parent = row.Parent ? Handle(*row.Parent) : program.Window.Handle();
    EXPECT_EQ(GetParent(control), parent);
    RECT place{};
    GetWindowRect(control, &place);
    // GetWindowRect gives screen coordinates, while the table's places count from the parent's
    // client area; the rectangle is mapped as its two corner points.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(place.left, row.Bounds.Left);
    EXPECT_EQ(place.top, row.Bounds.Top);
    EXPECT_EQ(place.right - place.left, row.Bounds.Width);
    EXPECT_EQ(place.bottom - place.top, row.Bounds.Height);
    EXPECT_EQ(FromWide(TextOf(row.Id)), row.Caption);
    EXPECT_EQ(program.Controls->Visible(row.Id), row.Visible);
    EXPECT_EQ(IsWindowEnabled(control) != 0, row.Enabled);
  }
}

TEST_F(Win32WindowTest, TabGoesThroughTheShownControlsInTheTablesOrder) {
  std::vector<Control> order;
  for (Control control : KeyboardOrder()) {
    if (RowOf(control).Visible && RowOf(control).Enabled) {
      order.push_back(control);
    }
  }
  ASSERT_FALSE(order.empty());
  ASSERT_EQ(GetFocus(), Handle(order.front()));  // the window opens on the first
  HWND at = GetFocus();
  // Takes as many steps as there are controls: with three, i % 3 gives 1, 2, 0, so the last step
  // must wrap round to the first.
  for (std::size_t i = 1; i <= order.size(); ++i) {
    at = GetNextDlgTabItem(program.Window.Handle(), at, FALSE);
    EXPECT_EQ(at, Handle(order[i % order.size()])) << "after " << RowOf(order[i - 1]).Name;
  }
}

TEST_F(Win32WindowTest, ClickOnTheTestButtonListsEachResultAndShowsMeanAndDeviation) {
  testing_support::QueueSeries(machine, 233000000, {233012345.6789L, 233012301.001L, 233000000.5L});
  Type(Control::Edit2, L"0.5");
  Type(Control::Edit3, L"3");

  Click(Control::Button1);

  // The third decimal is the last one kept, and a zero fills the fourth: 233012345.6789 shows as
  // 233012345.6790.
  EXPECT_EQ(ListEntries(),
            (std::vector<std::wstring>{L"233012345.6790", L"233012301.0010", L"233000000.5000"}));
  EXPECT_EQ(TextOf(Control::Edit1), L"233008215.7270");
  // The deviation divides by the count, not by one less: the squared distances from the mean add
  // up to about 101235922, a third of that is 33745307, and its root is 5809.07.
  EXPECT_EQ(TextOf(Control::Edit4), L"5809.0711");
  EXPECT_TRUE(boxes.Shown.empty());
}

TEST_F(Win32WindowTest, DeleteSelectedRemovesTheChosenEntryOnlyAndClearEmptiesTheList) {
  AddEntries({L"1.0000", L"2.0000", L"3.0000"});
  // The index counts from 0, so this selects 2.0000.
  SendMessageW(Handle(Control::ListBox1), LB_SETCURSEL, 1, 0);

  Click(Control::Button10);
  EXPECT_EQ(ListEntries(), (std::vector<std::wstring>{L"1.0000", L"3.0000"}));
  Click(Control::Button10);  // nothing is selected any more
  EXPECT_EQ(ListEntries().size(), 2u);

  Click(Control::Button9);
  EXPECT_TRUE(ListEntries().empty());
}

TEST_F(Win32WindowTest, TheMeanOfTheListShowsInItsBoxesAndFields) {
  AddEntries({L"10.0000", L"20.0000"});

  Click(Control::Button6);

  ASSERT_EQ(boxes.Shown.size(), 2u);
  EXPECT_EQ(boxes.Shown[0].Default, "15.0000");
  // Both entries lie 5 from the mean of 15; dividing by one less than the count would give 7.0711
  // instead.
  EXPECT_EQ(boxes.Shown[1].Default, "5.0000");
  EXPECT_EQ(TextOf(Control::Edit1), L"15.0000");
  EXPECT_EQ(TextOf(Control::Edit4), L"5.0000");
}

TEST_F(Win32WindowTest, SavedListReadsBackByteForByteAndReplacesTheOldFileWhole) {
  const testing_support::TemporaryFolder folder("win32-save");
  const std::string name = folder / "list.txt";
  AddEntries({L"2445400005.6000", L"2445399149.0300"});
  boxes.Answers.push_back({mrOk, name});

  Click(Control::Button5);
  EXPECT_EQ(FileBytes(name), "2445400005.6000\r\n2445399149.0300\r\n");
  EXPECT_EQ(boxes.Shown.back().Kind, BoxKind::SaveFile);

  // The chooser offers the name chosen last; the new list replaces the old one whole.
  Click(Control::Button9);
  AddEntries({L"1.5000"});
  boxes.Answers.push_back({mrOk, name});
  Click(Control::Button5);
  EXPECT_EQ(boxes.Shown.back().Default, name);
  EXPECT_EQ(FileBytes(name), "1.5000\r\n");
  EXPECT_EQ(folder.Entries(), 1);  // nothing left beside it
}

TEST_F(Win32WindowTest, ASaveThatFailsReportsTheFileAndLeavesNothingBehind) {
  const testing_support::TemporaryFolder folder("win32-save");
  // The subfolder is never created, so no file can be written under this name.
  const std::string name = folder / "missing\\list.txt";
  AddEntries({L"1.0000"});
  boxes.Answers.push_back({mrOk, name});

  Click(Control::Button5);

  const std::vector<std::string> errors = boxes.Texts(BoxKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  // Only the fixed start of the message is compared; the cause after the colon may vary.
  EXPECT_NE(errors[0].find("Cannot save the list to \"" + name + "\": "), std::string::npos);
  EXPECT_EQ(folder.Entries(), 0);
}

TEST_F(Win32WindowTest, CancelledChooserSavesNothing) {
  const testing_support::TemporaryFolder folder("win32-save");
  AddEntries({L"1.0000"});
  boxes.Answers.push_back({mrCancel});

  Click(Control::Button5);

  EXPECT_EQ(folder.Entries(), 0);
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).empty());
}

}  // namespace
