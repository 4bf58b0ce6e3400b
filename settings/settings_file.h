#pragma once

#include <QByteArray>
#include <QString>

// Reading and writing a settings file as a whole. Errors come back as the
// system's reason in words, for the command to show with the file name.

struct SettingsFileRead {
  bool ok = false;
  QByteArray text;  // when ok
  QString error;    // when not ok
};

struct SettingsFileWrite {
  bool ok = false;
  QString error;  // when not ok
};

// A settings file is 160 bytes at most; anything beyond this is never read.
inline constexpr qint64 kSettingsReadLimit = 1024 * 1024;

// The first kSettingsReadLimit bytes of a regular file. Folders, devices and
// FIFOs are refused before anything is opened, so a FIFO without a writer
// cannot block the program.
SettingsFileRead readSettingsFile(const QString& path);

// Writes to a temporary file in the target's folder and moves it over the
// target only when all of it was written, so a failed save leaves an existing
// file as it was. Only a regular file is replaced, and another user's link
// in a folder others may write to is not followed (writeWholeFile). Every
// file the program saves goes through here.
SettingsFileWrite writeSettingsFile(const QString& path, const QByteArray& text);
