#include "app/FileIconsByName.h"

#include <QFileInfo>
#include <QIcon>

QMimeType FileIconsByName::KindByName(const QFileInfo& info) const {
  return kinds_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

QIcon FileIconsByName::icon(const QFileInfo& info) const {
  if (info.isRoot()) {
    return icon(Drive);
  }
  if (info.isDir()) {
    return icon(Folder);
  }
  const QIcon themed = QIcon::fromTheme(KindByName(info).iconName());
  return themed.isNull() ? icon(File) : themed;
}

QString FileIconsByName::type(const QFileInfo& info) const {
  // Qt's own words for folders, drives, links and special files come from the file's status
  // alone; only a regular file's kind is looked up, and that by name.
  if (!info.isFile()) {
    return QFileIconProvider::type(info);
  }
  const QMimeType kind = KindByName(info);
  return kind.comment().isEmpty() ? kind.name() : kind.comment();
}
