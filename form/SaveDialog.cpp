#include "form/SaveDialog.h"

#include <utility>

#include "form/Boxes.h"

bool SaveDialog::Execute() {
  std::optional<std::string> chosen = InstalledBoxes().ChooseSaveFile(FileName);
  if (!chosen) {
    return false;
  }
  FileName = std::move(*chosen);
  return true;
}
