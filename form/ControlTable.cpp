#include "form/ControlTable.h"

#include <algorithm>

namespace {

constexpr bool kShown = true;
constexpr bool kHidden = false;
constexpr bool kEnabled = true;
constexpr bool kDisabled = false;
constexpr std::optional<Control> kWindow = std::nullopt;
constexpr std::optional<int> kNoTab = std::nullopt;
constexpr int kSmall = kWindowFontPixels;
constexpr int kLarge = kLargeFontPixels;

using enum Control;
using enum ControlKind;

}  // namespace

// The background-run controls (GroupBox1 with what it holds, Button7, Button8, Button11 to
// Button13) are laid out but never offered. The buttons among them belong to the window, not to
// GroupBox1, although they lie inside its rectangle.
// clang-format off
// Per row: the control and its name, kind, parent, place and size; font, state at start, tab
// order; then its caption (an edit field's text) and its hint.
const std::array<ControlRow, kControlCount> kControlTable = {{
    {Label3, "Label3", Label, kWindow, {24, 8, 393, 13}, kSmall, kShown, kEnabled, kNoTab,
     "This program will work only on a computer with a Pentium (or compatible) processor.",
     ""},
    {Label1, "Label1", Label, kWindow, {24, 88, 161, 20}, kLarge, kShown, kEnabled, kNoTab,
     "Frequency  of the CPU",
     ""},
    {Label2, "Label2", Label, kWindow, {368, 88, 20, 20}, kLarge, kShown, kEnabled, kNoTab,
     "Hz",
     "1 000 000 Hz= 1MHz"},
    {Label4, "Label4", Label, kWindow, {408, 88, 32, 13}, kSmall, kShown, kEnabled, kNoTab,
     "(mean)",
     ""},
    {Label5, "Label5", Label, kWindow, {32, 144, 79, 13}, kSmall, kShown, kEnabled, kNoTab,
     "Time for one test",
     ""},
    {Label6, "Label6", Label, kWindow, {32, 208, 72, 13}, kSmall, kShown, kEnabled, kNoTab,
     "number of tests",
     ""},
    {Label7, "Label7", Label, kWindow, {40, 280, 85, 13}, kSmall, kShown, kEnabled, kNoTab,
     "standard devation",
     ""},
    {Label8, "Label8", Label, kWindow, {128, 168, 17, 13}, kSmall, kShown, kEnabled, kNoTab,
     "sec",
     ""},
    {Label9, "Label9", Label, kWindow, {136, 304, 13, 13}, kSmall, kShown, kEnabled, kNoTab,
     "Hz",
     ""},
    {GroupBox1, "GroupBox1", GroupBox, kWindow, {24, 360, 337, 97}, kSmall, kHidden, kEnabled, 13,
     "Test the frequency, while running this program in the background ",
     ""},
    {Label10, "Label10", Label, GroupBox1, {40, 24, 40, 13}, kSmall, kHidden, kEnabled, kNoTab,
     "one time",
     ""},
    {GroupBox2, "GroupBox2", GroupBox, GroupBox1, {8, 48, 313, 41}, kSmall, kHidden, kEnabled, 0,
     "In the background, many tests, calculate mean form ListBox",
     ""},
    {Button1, "Button1", Button, kWindow, {8, 32, 537, 33}, kLarge, kShown, kEnabled, 0,
     "Test the frequency of the CPU (it will last some time, can not be stopped)",
     "Start the test."},
    {Button2, "Button2", Button, kWindow, {424, 376, 81, 33}, kLarge, kShown, kEnabled, 2,
     "Exit",
     "Quitt the program"},
    {Button3, "Button3", Button, kWindow, {472, 336, 75, 33}, kSmall, kShown, kEnabled, 3,
     "Help",
     "Show help"},
    {Button4, "Button4", Button, kWindow, {376, 336, 75, 33}, kSmall, kShown, kEnabled, 4,
     "Info",
     "Show info"},
    {Edit1, "Edit1", Edit, kWindow, {208, 80, 137, 28}, kLarge, kShown, kEnabled, 1,
     "",
     "To copy, press the right mouse button in this field"},
    {ListBox1, "ListBox1", List, kWindow, {160, 152, 369, 169}, kSmall, kShown, kEnabled, 5,
     "",
     ""},
    {Edit2, "Edit2", Edit, kWindow, {24, 160, 97, 21}, kSmall, kShown, kEnabled, 6,
     "8",
     ""},
    {Edit3, "Edit3", Edit, kWindow, {24, 224, 97, 21}, kSmall, kShown, kEnabled, 7,
     "1",
     ""},
    {Edit4, "Edit4", Edit, kWindow, {24, 296, 105, 21}, kSmall, kShown, kDisabled, 8,
     "",
     ""},
    {Button5, "Button5", Button, kWindow, {200, 128, 113, 25}, kSmall, kShown, kEnabled, 9,
     "Save ListBox to file",
     ""},
    {Button6, "Button6", Button, kWindow, {184, 320, 153, 25}, kSmall, kShown, kEnabled, 10,
     "Calculate mean form ListBox",
     ""},
    {Button7, "Button7", Button, kWindow, {120, 376, 97, 25}, kSmall, kHidden, kEnabled, 11,
     "Start",
     ""},
    {Button8, "Button8", Button, kWindow, {232, 376, 89, 25}, kSmall, kHidden, kEnabled, 12,
     "End",
     ""},
    {Button9, "Button9", Button, kWindow, {344, 128, 75, 25}, kSmall, kShown, kEnabled, 14,
     "Clear ListBox",
     ""},
    {Button10, "Button10", Button, kWindow, {424, 136, 89, 17}, kSmall, kShown, kEnabled, 15,
     "Delete selected",
     ""},
    {Button11, "Button11", Button, kWindow, {128, 424, 91, 17}, kSmall, kHidden, kEnabled, 16,
     "Increasing time",
     ""},
    {Button12, "Button12", Button, kWindow, {240, 424, 91, 17}, kSmall, kHidden, kEnabled, 17,
     "Stop",
     ""},
    {Button13, "Button13", Button, kWindow, {40, 424, 75, 17}, kSmall, kHidden, kEnabled, 18,
     "Constant time",
     ""},
}};
// clang-format on

const WindowRow kWindowRow = {
    .Name = "Form1",
    .Caption = "Test frequency",
    .Left = 125,
    .Top = 92,
    .ClientWidth = 568,
    .ClientHeight = 465,
    .FontPixels = kWindowFontPixels,
    .ListRowHeight = 13,
    .TimerIntervalMs = 1000,
};

std::vector<Control> KeyboardOrder() {
  std::vector<Control> order;
  for (const ControlRow& row : kControlTable) {
    if (!row.Parent && row.TabOrder && row.Kind != ControlKind::GroupBox) {
      order.push_back(row.Id);
    }
  }
  std::sort(order.begin(), order.end(),
            [](Control a, Control b) { return *RowOf(a).TabOrder < *RowOf(b).TabOrder; });
  return order;
}
