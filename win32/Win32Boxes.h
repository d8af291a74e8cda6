#pragma once
// The boxes of the window in Windows' own: MessageBoxW for the questions and messages, a dialog
// of the program's resources for the input box, and the common Save dialog as the chooser.

#include "form/Boxes.h"

class Win32Boxes : public Boxes {
 public:
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                          int helpContext) override;
  void ShowMessage(const std::string& text) override;
  std::string InputBox(const std::string& caption, const std::string& prompt,
                       const std::string& defaultText) override;
  std::optional<std::string> ChooseSaveFile(const std::string& initialName) override;
  void ShowError(const std::string& message) override;
};
