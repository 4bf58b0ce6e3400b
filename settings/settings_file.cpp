#include "settings/settings_file.h"

#include <QFile>
#include <QFileInfo>
#include <utility>

#include "settings/whole_file_write.h"

SettingsFileRead readSettingsFile(const QString& path) {
  SettingsFileRead result;
  const QFileInfo info(path);
  if (!info.exists()) {
    result.error = QStringLiteral("No such file or directory");
    return result;
  }
  if (info.isDir()) {
    result.error = QStringLiteral("Is a directory");
    return result;
  }
  // isFile() holds for regular files only (through a symbolic link too), so
  // devices and FIFOs stop here, before an open that could block.
  if (!info.isFile()) {
    result.error = QStringLiteral("Not a regular file");
    return result;
  }

  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    result.error = file.errorString();
    return result;
  }
  QByteArray text = file.read(kSettingsReadLimit);
  if (file.error() != QFileDevice::NoError) {
    result.error = file.errorString();
    return result;
  }
  result.ok = true;
  result.text = std::move(text);
  return result;
}

SettingsFileWrite writeSettingsFile(const QString& path, const QByteArray& text) {
  const QString error = writeWholeFile(path, text);
  return {error.isEmpty(), error};
}
