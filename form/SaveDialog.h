#pragma once
// The window's save-file chooser: remembers the name chosen last, as the form's dialog
// component does, offers it as the next choice, and asks through the box seam.

#include <string>

class SaveDialog {
 public:
  // Lets the user choose a file to save to, starting from FileName. True and FileName set to the
  // choice, or false with FileName unchanged when the user cancels.
  bool Execute();

  std::string FileName;
};
