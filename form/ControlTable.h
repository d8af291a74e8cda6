#pragma once
// The window as drawn, written once: every control with its parent, place, caption, hint, font
// and state at start, and the window's own frame. Each front end builds its window from this
// table, and the layout tests check a built window against it.
//
// Places and sizes are pixels at 96 dots per inch, left and top within the parent's client area.

#include <array>
#include <optional>
#include <vector>

#include "form/Controls.h"

inline constexpr int kWindowFontPixels = 11;  // the form's font, 8 points
inline constexpr int kLargeFontPixels = 16;   // the larger lettering, 12 points

enum class ControlKind { Label, Button, Edit, List, GroupBox };

struct PixelRect {
  int Left;
  int Top;
  int Width;
  int Height;
};

struct ControlRow {
  Control Id;
  const char* Name;
  ControlKind Kind;
  std::optional<Control> Parent;  // nothing: the window itself
  PixelRect Bounds;
  int FontPixels;
  bool Visible;
  bool Enabled;
  // The place in the keyboard's order among the parent's controls; nothing for labels.
  std::optional<int> TabOrder;
  const char* Caption;  // an edit field's text at start; empty for the list
  const char* Hint;     // empty: none
};

// The rows in creation order, the row of each control at the index of its Control.
extern const std::array<ControlRow, kControlCount> kControlTable;

inline const ControlRow& RowOf(Control control) {
  return kControlTable[static_cast<std::size_t>(control)];
}

// The window's own controls in the keyboard's order, by their places in the table. The group
// boxes take no focus and hold nothing that does, and labels have no place, so neither is in it;
// hidden and disabled controls keep their places, which the toolkit passes over.
std::vector<Control> KeyboardOrder();

struct WindowRow {
  const char* Name;
  const char* Caption;
  int Left;  // on the screen
  int Top;
  // A classic sizeable frame, a 4 px border all round and a 19 px caption bar, turns this client
  // area into the form's outer size of 576 x 492.
  int ClientWidth;
  int ClientHeight;
  int FontPixels;
  int ListRowHeight;    // every row of the result list
  int TimerIntervalMs;  // both timers until a run sets them
};

extern const WindowRow kWindowRow;
