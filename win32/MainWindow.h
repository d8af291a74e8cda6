#pragma once
// The main window in Win32: a top-level window with every control of the form's table as a
// child window (BUTTON, EDIT, STATIC, LISTBOX), placed from the table's pixels at 96 dpi scaled
// to the monitor's dpi, and the two timers. The window reports clicks and ticks; the form's
// connections to them are made by whoever owns it (Win32Form, in Win32Form.cpp).

#include <windows.h>

#include <array>
#include <functional>
#include <vector>

#include "form/ControlTable.h"
#include "form/Controls.h"

class MainWindow {
 public:
  // Builds the window, hidden, with every control of kControlTable. Throws platform::Error
  // should Windows refuse to create it.
  MainWindow();
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND Handle() const { return window_; }
  HWND ControlHandle(Control control) const { return controls_[static_cast<std::size_t>(control)]; }
  // The control whose child-window identifier is `id`, or false.
  static bool ControlOfId(int id, Control& control);
  static int IdOf(Control control) { return kFirstControlId + static_cast<int>(control); }
  // The identifier of a timer of the window (SetTimer, WM_TIMER).
  static UINT_PTR TimerId(Timer timer) { return timer == Timer::Timer1 ? 1 : 2; }

  // Dots per inch the window is laid out for.
  UINT Dpi() const { return dpi_; }
  int Scaled(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi_), 96); }

  // The busy cursor over one control, shown at once.
  void SetBusy(Control control, bool busy);
  // Paints what is waiting to be painted, and nothing else: the window shows each result as it
  // comes while a series keeps the message loop from running.
  void PaintNow();

  std::function<void(Control)> OnClick;
  std::function<void(Timer)> OnTick;
  // The window was closed by the user or by the program.
  bool Destroyed() const { return window_ == nullptr; }

  static constexpr wchar_t kClassName[] = L"CpuFrequencyForm";

 private:
  static constexpr int kFirstControlId = 100;

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void CreateControls();
  // Places every control and gives it its font for the window's dpi; the captions fit.
  void Layout();
  void CreateHints();
  void OrderForTab();

  HWND window_ = nullptr;
  UINT dpi_ = 96;
  std::array<HWND, kControlCount> controls_{};
  std::vector<HFONT> fonts_;
  HWND hints_ = nullptr;
  HWND focus_ = nullptr;
  std::array<bool, kControlCount> busy_{};
};
