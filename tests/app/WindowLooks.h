#pragma once
// A few looks at the Qt window that its tests share.

#include <QListWidget>
#include <QWidget>
#include <string>
#include <vector>

namespace testing_support {

inline std::vector<std::string> Entries(const QListWidget& list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list.count(); ++i) {
    entries.push_back(list.item(i)->text().toStdString());
  }
  return entries;
}

inline void SetEntries(QListWidget& list, const std::vector<std::string>& entries) {
  list.clear();
  for (const std::string& entry : entries) {
    list.addItem(QString::fromStdString(entry));
  }
}

// The control shows the busy cursor of its own.
inline bool HasBusyCursor(const QWidget& control) {
  return control.testAttribute(Qt::WA_SetCursor) && control.cursor().shape() == Qt::WaitCursor;
}

// The control has no cursor of its own: it shows the default.
inline bool HasDefaultCursor(const QWidget& control) {
  return !control.testAttribute(Qt::WA_SetCursor);
}

}  // namespace testing_support
