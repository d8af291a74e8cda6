#pragma once
// Every box the window shows goes through one installed object: the front end's real boxes in
// the program (DesktopBoxes.h), a script in tests. The free functions keep the handlers' calls as
// short as the boxes they stand for.

#include <optional>
#include <string>
#include <vector>

// The kind of a question box; it chooses the icon and the caption.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };
using TMsgDlgButtons = std::vector<TMsgDlgBtn>;

// Which button closed a box.
enum TModalResult {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7
};

// The result a button gives when it closes its box.
TModalResult ResultOf(TMsgDlgBtn button);
// The button that Enter presses: OK when present, else Yes, else the first. `buttons` holds
// at least one.
TMsgDlgBtn DefaultButton(const TMsgDlgButtons& buttons);
// The button that Escape and the frame's close button press: Cancel when present, else No,
// else OK, else the last. `buttons` holds at least one.
TMsgDlgBtn EscapeButton(const TMsgDlgButtons& buttons);

class Boxes {
 public:
  virtual ~Boxes() = default;

  // A modal question with the icon of its type and the given buttons; returns the result of the
  // button that closed it. The help context is accepted and ignored: the program has no help file.
  virtual TModalResult MessageDlg(const std::string& text, TMsgDlgType type,
                                  const TMsgDlgButtons& buttons, int helpContext) = 0;

  // A modal box with the application's title as caption, the text, an OK button and no icon.
  virtual void ShowMessage(const std::string& text) = 0;

  // A modal box with the caption and the prompt above a one-line field (at most 255 characters)
  // that holds defaultText, all of it selected, and the buttons OK and Cancel. Returns the
  // field's text when OK closes the box, defaultText whatever else does.
  virtual std::string InputBox(const std::string& caption, const std::string& prompt,
                               const std::string& defaultText) = 0;

  // The save-file chooser with the desktop's own behaviour, starting with initialName selected
  // (its folder open) unless that is empty; the chosen file name, or nothing when the user
  // cancels.
  virtual std::optional<std::string> ChooseSaveFile(const std::string& initialName) = 0;

  // The error report: a stop icon, the application's title as caption, and the message ended
  // by a full stop as the user is used to reading it.
  virtual void ShowError(const std::string& message) = 0;
};

// The boxes every call goes to. The front end installs its real boxes before the window is
// built; with none installed, a call raises std::logic_error.
Boxes& InstalledBoxes();
// Installs `boxes` (nullptr: none) for every later call. Returns what was installed before.
Boxes* InstallBoxes(Boxes* boxes);

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                        int helpContext);
void ShowMessage(const std::string& text);
std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& defaultText);
