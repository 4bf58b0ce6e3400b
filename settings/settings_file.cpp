#include "settings/settings_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <utility>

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
  SettingsFileWrite result;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    result.error = file.errorString();
    return result;
  }
  if (file.write(text) != text.size()) {
    result.error = file.errorString();
    file.cancelWriting();
    return result;
  }
  // The text usually sits in the write buffer until here, so a full disk
  // shows only when it is flushed. commit() does not reliably report a failed
  // flush of its own, hence the explicit one first.
  if (!file.flush()) {
    result.error = file.errorString();
    file.cancelWriting();
    return result;
  }
  if (!file.commit()) {
    result.error = file.errorString();
    return result;
  }
  result.ok = true;
  return result;
}
