#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// Gives the offscreen platform one screen of `width` x `height` (its own is
// 800 x 600), described in a file in `folder`, which must lie on the working
// folder's drive. Qt splits the platform's arguments at colons, so the file
// is named relative to the working folder: an absolute Windows path begins
// with a drive letter and a colon. Call before the application is made;
// false when the file cannot be written.
inline bool useOffscreenScreen(const QTemporaryDir& folder, const char* name, int width,
                               int height) {
  QFile config(folder.filePath(QStringLiteral("screens.json")));
  if (!config.open(QIODevice::WriteOnly)) return false;
  const QByteArray screen = QByteArray(R"({"screens": [{"name": ")") + name +
                            R"(", "x": 0, "y": 0, "width": )" + QByteArray::number(width) +
                            R"(, "height": )" + QByteArray::number(height) +
                            R"(, "logicalDpi": 96, "logicalDpiScaleFactor": 1.0, "dpr": 1}]})";
  if (config.write(screen) != screen.size()) return false;
  config.close();
  const QString relative = QDir::current().relativeFilePath(config.fileName());
  if (relative.contains(QLatin1Char(':'))) return false;
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + relative.toLocal8Bit());
  return true;
}
