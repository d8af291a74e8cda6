#include "win32/MainWindow.h"

#include <commctrl.h>

#include <string>

#include "platform/Errors.h"
#include "win32/CaptionFit.h"
#include "win32/ErrorReport.h"
#include "win32/Wide.h"

namespace {

// Windows' standard controls for each kind of the table. The labels neither wrap nor read '&'
// as a mnemonic, as the captions are shown as written; they notify so that their hints show.
struct NativeKind {
  const wchar_t* ClassName;
  DWORD Style;
  DWORD ExStyle;
};

NativeKind NativeOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label:
      return {L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY, 0};
    case ControlKind::Button:
      return {L"BUTTON", BS_PUSHBUTTON | BS_CENTER | BS_VCENTER | WS_TABSTOP, 0};
    case ControlKind::GroupBox:
      return {L"BUTTON", BS_GROUPBOX, WS_EX_CONTROLPARENT};
    case ControlKind::Edit:
      return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::List:
      return {L"LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
              WS_EX_CLIENTEDGE};
  }
  return {L"STATIC", 0, 0};
}

}  // namespace

MainWindow::MainWindow() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &MainWindow::Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    // The program's icon (resources.rc); a test program without it gets Windows' own.
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    if (RegisterClassExW(&windowClass) == 0) {
      throw platform::Error("Windows refused the window's class");
    }
    registered = true;
  }

  const std::wstring caption = ToWide(kWindowRow.Caption);
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, caption.c_str(),
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
  if (window_ == nullptr) {
    throw platform::Error("Windows refused to create the window");
  }
  dpi_ = GetDpiForWindow(window_);
  if (dpi_ == 0) {
    dpi_ = 96;
  }
  // The table gives the client area; the frame around it is the system's at this dpi.
  RECT outer{0, 0, Scaled(kWindowRow.ClientWidth), Scaled(kWindowRow.ClientHeight)};
  AdjustWindowRectExForDpi(&outer, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT, dpi_);
  SetWindowPos(window_, nullptr, Scaled(kWindowRow.Left), Scaled(kWindowRow.Top),
               outer.right - outer.left, outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);

  CreateControls();
  Layout();
  CreateHints();
  OrderForTab();
}

MainWindow::~MainWindow() {
  if (window_ != nullptr) {
    DestroyWindow(window_);
  }
  for (HFONT font : fonts_) {
    DeleteObject(font);
  }
}

bool MainWindow::ControlOfId(int id, Control& control) {
  const int index = id - kFirstControlId;
  if (index < 0 || index >= kControlCount) {
    return false;
  }
  control = static_cast<Control>(index);
  return true;
}

void MainWindow::CreateControls() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  for (const ControlRow& row : kControlTable) {
    const NativeKind native = NativeOf(row.Kind);
    HWND parent = row.Parent ? ControlHandle(*row.Parent) : window_;
    DWORD style = WS_CHILD | native.Style;
    if (row.Visible) {
      style |= WS_VISIBLE;
    }
    if (!row.Enabled) {
      style |= WS_DISABLED;
    }
    const std::wstring caption = ToWide(row.Caption);
    HWND control = CreateWindowExW(
        native.ExStyle, native.ClassName, caption.c_str(), style, 0, 0, 0, 0, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(row.Id))), instance, nullptr);
    if (control == nullptr) {
      throw platform::Error(std::string("Windows refused to create the control ") + row.Name);
    }
    controls_[static_cast<std::size_t>(row.Id)] = control;
  }
}

void MainWindow::Layout() {
  std::vector<HFONT> fonts;
  for (const ControlRow& row : kControlTable) {
    HWND control = ControlHandle(row.Id);
    MoveWindow(control, Scaled(row.Bounds.Left), Scaled(row.Bounds.Top), Scaled(row.Bounds.Width),
               Scaled(row.Bounds.Height), TRUE);
    HFONT font = FittedFont(control, row, dpi_);
    fonts.push_back(font);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  SendMessageW(ControlHandle(Control::ListBox1), LB_SETITEMHEIGHT, 0,
               MAKELPARAM(Scaled(kWindowRow.ListRowHeight), 0));
  for (HFONT font : fonts_) {
    DeleteObject(font);
  }
  fonts_ = std::move(fonts);
}

void MainWindow::CreateHints() {
  hints_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
  if (hints_ == nullptr) {
    return;  // the window works without its hints
  }
  for (const ControlRow& row : kControlTable) {
    if (*row.Hint == '\0') {
      continue;
    }
    std::wstring hint = ToWide(row.Hint);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(ControlHandle(row.Id));
    tool.lpszText = hint.data();  // the tooltip keeps a copy
    SendMessageW(hints_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void MainWindow::OrderForTab() {
  // Windows' keyboard order is the order of the child windows, so the window's own controls are
  // put in the order of the table's places; the labels take no focus and keep their place.
  HWND after = HWND_TOP;
  for (Control id : KeyboardOrder()) {
    HWND control = ControlHandle(id);
    SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = control;
  }
}

void MainWindow::SetBusy(Control control, bool busy) {
  busy_[static_cast<std::size_t>(control)] = busy;
  POINT cursor{};
  GetCursorPos(&cursor);
  if (WindowFromPoint(cursor) == ControlHandle(control)) {
    SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
  }
}

void MainWindow::PaintNow() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    DispatchMessageW(&message);
  }
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    auto* self = static_cast<MainWindow*>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) {
    return DefWindowProcW(window, message, w, l);
  }
  // No exception may unwind through Windows' frames: what a handler throws ends that handler,
  // shows in the error report, and the window goes on.
  try {
    return self->Handle(message, w, l);
  } catch (...) {
    ShowCurrentException();
    return 0;
  }
}

LRESULT MainWindow::Handle(UINT message, WPARAM w, LPARAM l) {
  HWND window = window_;
  switch (message) {
    case WM_COMMAND: {
      Control control;
      if (HIWORD(w) == BN_CLICKED && l != 0 && ControlOfId(LOWORD(w), control) && OnClick) {
        OnClick(control);
      }
      return 0;
    }
    case WM_TIMER:
      for (Timer timer : {Timer::Timer1, Timer::Timer2}) {
        if (w == TimerId(timer) && OnTick) {
          OnTick(timer);
        }
      }
      return 0;
    case WM_SETCURSOR: {
      Control control;
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(w));
      if (ControlOfId(id, control) && busy_[static_cast<std::size_t>(control)]) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    }
    case WM_DPICHANGED: {
      dpi_ = HIWORD(w);
      const auto* suggested = reinterpret_cast<const RECT*>(l);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      Layout();
      return 0;
    }
    case WM_ACTIVATE:
      // The focus comes back to the control that had it when the window was left.
      if (LOWORD(w) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window, focus)) {
          focus_ = focus;
        }
      } else if (focus_ != nullptr && IsWindow(focus_)) {
        SetFocus(focus_);
        return 0;
      }
      break;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      window_ = nullptr;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}
