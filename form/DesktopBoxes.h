#pragma once
// The desktop's own boxes, declared once for every front end: each window program links one
// definition of them in its toolkit (app/QtBoxes.cpp, modal Qt dialogs over the active window;
// win32/Win32Boxes.cpp, Windows' message boxes, the input box of the program's resources and the
// common Save dialog) and installs them before its window is built.

#include "form/Boxes.h"

class DesktopBoxes final : public Boxes {
 public:
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                          int helpContext) override;
  void ShowMessage(const std::string& text) override;
  std::string InputBox(const std::string& caption, const std::string& prompt,
                       const std::string& defaultText) override;
  std::optional<std::string> ChooseSaveFile(const std::string& initialName) override;
  void ShowError(const std::string& message) override;
};
