#include "form/Boxes.h"

#include <algorithm>
#include <stdexcept>

namespace {

Boxes* installed = nullptr;

bool Has(const TMsgDlgButtons& buttons, TMsgDlgBtn button) {
  return std::find(buttons.begin(), buttons.end(), button) != buttons.end();
}

}  // namespace

TModalResult ResultOf(TMsgDlgBtn button) {
  switch (button) {
    case mbYes:
      return mrYes;
    case mbNo:
      return mrNo;
    case mbOK:
      return mrOk;
    case mbCancel:
      return mrCancel;
    case mbAbort:
      return mrAbort;
    case mbRetry:
      return mrRetry;
    case mbIgnore:
      return mrIgnore;
  }
  return mrNone;
}

TMsgDlgBtn DefaultButton(const TMsgDlgButtons& buttons) {
  for (TMsgDlgBtn preferred : {mbOK, mbYes}) {
    if (Has(buttons, preferred)) {
      return preferred;
    }
  }
  return buttons.front();
}

TMsgDlgBtn EscapeButton(const TMsgDlgButtons& buttons) {
  for (TMsgDlgBtn preferred : {mbCancel, mbNo, mbOK}) {
    if (Has(buttons, preferred)) {
      return preferred;
    }
  }
  return buttons.back();
}

Boxes& InstalledBoxes() {
  if (installed == nullptr) {
    throw std::logic_error("no boxes are installed: the front end installs its own at start");
  }
  return *installed;
}

Boxes* InstallBoxes(Boxes* boxes) {
  Boxes* previous = installed;
  installed = boxes;
  return previous;
}

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                        int helpContext) {
  return InstalledBoxes().MessageDlg(text, type, buttons, helpContext);
}

void ShowMessage(const std::string& text) {
  InstalledBoxes().ShowMessage(text);
}

std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& defaultText) {
  return InstalledBoxes().InputBox(caption, prompt, defaultText);
}
