#include "app/SaveFileDialog.h"

#include <utility>

#include "app/Boxes.h"

SaveFileDialog::SaveFileDialog(QObject* owner) : QObject(owner) {}

bool SaveFileDialog::Execute() {
  std::optional<std::string> chosen = InstalledBoxes().ChooseSaveFile(FileName);
  if (!chosen) {
    return false;
  }
  FileName = std::move(*chosen);
  return true;
}
