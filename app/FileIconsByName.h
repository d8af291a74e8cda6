#pragma once
// Icons and kinds for the files a chooser lists, told from the file's name alone. Qt's own
// provider reads the start of every file whose name leaves its kind open, on the window's
// thread; a file whose read never returns, such as /proc/kmsg, then freezes the whole program.

#include <QFileIconProvider>
#include <QMimeDatabase>

class FileIconsByName : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;

  // A drive, a folder, or the icon of the kind the name gives; never opens the file.
  QIcon icon(const QFileInfo& info) const override;
  // The kind the name gives a regular file, as the desktop names it; Qt's words for anything else.
  QString type(const QFileInfo& info) const override;

 private:
  QMimeType KindByName(const QFileInfo& info) const;

  QMimeDatabase kinds_;
};
