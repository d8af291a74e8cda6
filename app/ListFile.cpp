#include "app/ListFile.h"

#include <QSaveFile>
#include <QString>

#include "form/ListFileText.h"
#include "platform/Errors.h"

namespace {

[[noreturn]] void Fail(const std::string& fileName, const std::string& reason) {
  throw platform::Error("Cannot save the list to \"" + fileName + "\": " + reason);
}

[[noreturn]] void Fail(const std::string& fileName, const QSaveFile& file) {
  Fail(fileName, file.errorString().toLocal8Bit().toStdString());
}

}  // namespace

void WriteListFile(const std::string& fileName, const std::vector<std::string>& lines) {
  // The list goes to a new file beside the target, which takes the target's place only when
  // everything is on disk; no direct write as a fallback, since that would truncate the target
  // first.
  QSaveFile file(QString::fromLocal8Bit(fileName));
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) {
    Fail(fileName, file);
  }
  const std::string bytes = ListFileBytes(lines);
  if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
      static_cast<qint64>(bytes.size())) {
    Fail(fileName, file);
  }
  // The buffered part goes out here, so a short write shows now: the commit would rename the
  // file without looking at errors that only its own final flush met. A short write leaves no
  // system error behind, hence a reason of our own.
  if (!file.flush()) {
    Fail(fileName, "not all of the list could be written");
  }
  if (!file.commit()) {
    Fail(fileName, file);
  }
  // An unfinished file is removed when `file` goes out of scope on any of the failures above.
}
