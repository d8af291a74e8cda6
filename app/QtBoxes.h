#pragma once
// The real boxes, modal Qt dialogs over the active window.

#include "form/Boxes.h"

class QtBoxes : public Boxes {
 public:
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                          int helpContext) override;
  void ShowMessage(const std::string& text) override;
  std::string InputBox(const std::string& caption, const std::string& prompt,
                       const std::string& defaultText) override;
  std::optional<std::string> ChooseSaveFile(const std::string& initialName) override;
  void ShowError(const std::string& message) override;
};
