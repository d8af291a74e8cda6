#pragma once
// The one seam between the form's handlers and the window that shows them: the controls under
// their own names, and the few things a handler does with them. Each front end implements it
// with its own toolkit, tests with plain data, both through ToolkitControls.h. The boxes and the
// save chooser are the other seam (Boxes.h).
//
// Texts are bytes of the system's code page, as the number conversions read and write them.

#include <string>

// Every control of the window, in creation order.
enum class Control {
  Label3,
  Label1,
  Label2,
  Label4,
  Label5,
  Label6,
  Label7,
  Label8,
  Label9,
  GroupBox1,
  Label10,
  GroupBox2,
  Button1,
  Button2,
  Button3,
  Button4,
  Edit1,
  ListBox1,
  Edit2,
  Edit3,
  Edit4,
  Button5,
  Button6,
  Button7,
  Button8,
  Button9,
  Button10,
  Button11,
  Button12,
  Button13,
};
inline constexpr int kControlCount = static_cast<int>(Control::Button13) + 1;

enum class Timer { Timer1, Timer2 };

enum class Cursor { Default, Busy };

class FormControls {
 public:
  virtual ~FormControls() = default;

  // The text of an edit field.
  virtual std::string Text(Control edit) const = 0;
  // Replaces the text of an edit field, the caret at its start: should a number ever be too wide
  // for its field, its leading digits show, as the user reads them.
  virtual void SetText(Control edit, const std::string& text) = 0;

  // The entries of a list, first entry at index 0; at most one is selected.
  virtual int EntryCount(Control list) const = 0;
  virtual std::string Entry(Control list, int index) const = 0;
  virtual bool EntrySelected(Control list, int index) const = 0;
  virtual void AddEntry(Control list, const std::string& text) = 0;
  // Removes one entry and leaves no entry selected.
  virtual void DeleteEntry(Control list, int index) = 0;
  virtual void ClearEntries(Control list) = 0;
  // Writes every entry to the file `fileName` as the saved result list, whole or not at all.
  // A failure raises platform::Error with a message that names the file.
  virtual void SaveEntries(Control list, const std::string& fileName) = 0;

  virtual bool Visible(Control control) const = 0;
  virtual void SetVisible(Control control, bool visible) = 0;
  // The cursor shown over a control; a changed cursor shows at once, even while the handler
  // that set it keeps the window from repainting.
  virtual void SetCursor(Control control, Cursor cursor) = 0;

  virtual bool TimerEnabled(Timer timer) const = 0;
  // Enabling a running timer changes nothing: its period does not begin anew.
  virtual void SetTimerEnabled(Timer timer, bool enabled) = 0;
  // Milliseconds, above zero.
  virtual int TimerInterval(Timer timer) const = 0;
  // A changed interval begins a running timer's period anew.
  virtual void SetTimerInterval(Timer timer, int milliseconds) = 0;

  // Closes the window: the program's end once the window is shown, before that only hidden.
  virtual void CloseWindow() = 0;
};
