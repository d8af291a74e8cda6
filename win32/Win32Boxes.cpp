// The desktop's boxes (form/DesktopBoxes.h) in Windows' own: MessageBoxW for the questions and
// messages, a dialog of the program's resources for the input box, and the common Save dialog as
// the chooser.

#include "form/DesktopBoxes.h"

#include <windows.h>
// after windows.h, which declares what it uses
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "form/FormTexts.h"
#include "platform/NumberText.h"
#include "win32/InputBox.h"
#include "win32/MainWindow.h"
#include "win32/Wide.h"

namespace {

constexpr int kInputBoxMaxLength = 255;

// Boxes open over the window the user is looking at; before the main window shows, a box stands
// on its own.
HWND BoxOwner() {
  if (HWND active = GetActiveWindow()) {
    return active;
  }
  HWND main = FindWindowW(MainWindow::kClassName, nullptr);
  if (main != nullptr && IsWindowVisible(main) &&
      GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId()) {
    return main;
  }
  return nullptr;
}

// MessageBoxW's button sets, each with its buttons in the order the box shows them.
struct ButtonSet {
  UINT Style;
  std::vector<TMsgDlgBtn> Buttons;
};

const ButtonSet kButtonSets[] = {
    {MB_OK, {mbOK}},
    {MB_OKCANCEL, {mbOK, mbCancel}},
    {MB_YESNO, {mbYes, mbNo}},
    {MB_YESNOCANCEL, {mbYes, mbNo, mbCancel}},
    {MB_RETRYCANCEL, {mbRetry, mbCancel}},
    {MB_ABORTRETRYIGNORE, {mbAbort, mbRetry, mbIgnore}},
};

const ButtonSet& SetFor(const TMsgDlgButtons& buttons) {
  for (const ButtonSet& set : kButtonSets) {
    if (std::is_permutation(set.Buttons.begin(), set.Buttons.end(), buttons.begin(),
                            buttons.end())) {
      return set;
    }
  }
  // A set Windows' box does not have: the smallest one that holds its default button.
  return DefaultButton(buttons) == mbYes ? kButtonSets[2] : kButtonSets[0];
}

int CommandOf(TMsgDlgBtn button) {
  switch (button) {
    case mbYes:
      return IDYES;
    case mbNo:
      return IDNO;
    case mbOK:
      return IDOK;
    case mbCancel:
      return IDCANCEL;
    case mbAbort:
      return IDABORT;
    case mbRetry:
      return IDRETRY;
    case mbIgnore:
      return IDIGNORE;
  }
  return IDCANCEL;
}

UINT IconOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return MB_ICONWARNING;
    case mtError:
      return MB_ICONERROR;
    case mtInformation:
      return MB_ICONINFORMATION;
    case mtConfirmation:
      return MB_ICONQUESTION;
    case mtCustom:
      break;
  }
  return 0;
}

const char* CaptionOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirm";
    case mtCustom:
      break;
  }
  return kApplicationTitle;
}

// Windows' box closes on Escape only when it has a Cancel button; a Yes/No question must close
// on Escape too, with its escape button. A hook of the calling thread sees the box's keys.
thread_local int escapeCommand = 0;
thread_local HHOOK escapeHook = nullptr;

LRESULT CALLBACK EscapeFilter(int code, WPARAM w, LPARAM l) {
  const auto* message = reinterpret_cast<const MSG*>(l);
  if (code == MSGF_DIALOGBOX && message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE) {
    HWND box = GetAncestor(message->hwnd, GA_ROOT);
    if (box != nullptr) {
      EndDialog(box, escapeCommand);
      return TRUE;
    }
  }
  return CallNextHookEx(escapeHook, code, w, l);
}

int MessageBoxText(const std::string& text, const char* caption, UINT style) {
  const std::wstring wideText = ToWide(text);
  const std::wstring wideCaption = ToWide(caption);
  return MessageBoxW(BoxOwner(), wideText.c_str(), wideCaption.c_str(), style | MB_SETFOREGROUND);
}

struct InputBoxState {
  std::wstring Caption;
  std::wstring Prompt;
  std::wstring Text;
};

INT_PTR CALLBACK InputBoxProcedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* state = reinterpret_cast<InputBoxState*>(l);
      SetWindowLongPtrW(dialog, DWLP_USER, l);
      SetWindowTextW(dialog, state->Caption.c_str());
      SetDlgItemTextW(dialog, INPUT_BOX_PROMPT, state->Prompt.c_str());
      HWND field = GetDlgItem(dialog, INPUT_BOX_FIELD);
      SendMessageW(field, EM_SETLIMITTEXT, kInputBoxMaxLength, 0);
      SetWindowTextW(field, state->Text.c_str());
      SendMessageW(field, EM_SETSEL, 0, -1);
      SetFocus(field);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(w) == IDOK) {
        auto* state = reinterpret_cast<InputBoxState*>(GetWindowLongPtrW(dialog, DWLP_USER));
        HWND field = GetDlgItem(dialog, INPUT_BOX_FIELD);
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(field)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            GetWindowTextW(field, text.data(), static_cast<int>(text.size()))));
        state->Text = text;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(w) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

TModalResult DesktopBoxes::MessageDlg(const std::string& text, TMsgDlgType type,
                                      const TMsgDlgButtons& buttons, int /*helpContext*/) {
  const ButtonSet& set = SetFor(buttons);
  const auto defaultAt =
      static_cast<UINT>(std::find(set.Buttons.begin(), set.Buttons.end(), DefaultButton(buttons)) -
                        set.Buttons.begin());
  const UINT defaultStyle = defaultAt == 1 ? MB_DEFBUTTON2 : defaultAt == 2 ? MB_DEFBUTTON3 : 0;
  escapeCommand = CommandOf(EscapeButton(buttons));
  escapeHook = SetWindowsHookExW(WH_MSGFILTER, EscapeFilter, nullptr, GetCurrentThreadId());
  const int pressed =
      MessageBoxText(text, CaptionOf(type), set.Style | IconOf(type) | defaultStyle);
  if (escapeHook != nullptr) {
    UnhookWindowsHookEx(escapeHook);
    escapeHook = nullptr;
  }
  for (TMsgDlgBtn button : buttons) {
    if (CommandOf(button) == pressed) {
      return ResultOf(button);
    }
  }
  return ResultOf(EscapeButton(buttons));
}

void DesktopBoxes::ShowMessage(const std::string& text) {
  MessageBoxText(text, kApplicationTitle, MB_OK);
}

std::string DesktopBoxes::InputBox(const std::string& caption, const std::string& prompt,
                                   const std::string& defaultText) {
  InputBoxState state{ToWide(caption), ToWide(prompt), ToWide(defaultText)};
  const INT_PTR result =
      DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(INPUT_BOX_DIALOG), BoxOwner(),
                      InputBoxProcedure, reinterpret_cast<LPARAM>(&state));
  if (result == IDOK) {
    return FromWide(state.Text);
  }
  return defaultText;
}

std::optional<std::string> DesktopBoxes::ChooseSaveFile(const std::string& initialName) {
  // The common Save dialog, which asks before it replaces a file, starting in the folder of the
  // name chosen last with that name in its field.
  std::wstring name(MAX_PATH * 8, L'\0');
  const std::wstring initial = ToWide(initialName);
  std::copy_n(initial.begin(), std::min(initial.size(), name.size() - 1), name.begin());
  OPENFILENAMEW chooser{};
  chooser.lStructSize = sizeof chooser;
  chooser.hwndOwner = BoxOwner();
  chooser.lpstrFile = name.data();
  chooser.nMaxFile = static_cast<DWORD>(name.size());
  chooser.Flags =
      OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&chooser)) {
    return std::nullopt;
  }
  name.resize(wcslen(name.c_str()));
  if (name.empty()) {
    return std::nullopt;
  }
  return FromWide(name);
}

void DesktopBoxes::ShowError(const std::string& message) {
  MessageBoxText(platform::ErrorReportText(message), kApplicationTitle, MB_OK | MB_ICONERROR);
}
