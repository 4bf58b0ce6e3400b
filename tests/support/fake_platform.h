#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/platform.h"
#include "tests/support/call_log.h"

// A platform on a virtual clock: sleep advances the shared log's time and is
// logged ("Sleep 20"); message boxes are logged and recorded; file dialogs
// return scripted paths; the 8-bit encoding is Latin-1, so characters outside
// it arrive as '?'.
class FakePlatform final : public Platform {
 public:
  explicit FakePlatform(CallLog& log) : log_(log) {}

  struct Box {
    QString text;
    TextPitch pitch;
  };

  bool dspLibraryLoads = true;
  QString directory = QStringLiteral("/home/operator/equalizer");
  QTime time{14, 5, 9};
  QString separator = QStringLiteral(":");
  std::vector<Box> boxes;
  // Runs while a box is open, as the operator would before pressing OK.
  std::function<void(const QString&)> whileBoxIsOpen;
  QStringList openPaths;  // answers of the open dialog, in order; empty = cancel
  QStringList savePaths;
  std::vector<FileDialogSetup> dialogSetups;
  bool keepGainsAtStart = false;  // the remembered choice

  bool loadDspLibrary() override;
  QString currentDirectory() override { return directory; }
  QByteArray toLocal8Bit(const QString& text) override { return text.toLatin1(); }
  QString fromLocal8Bit(const QByteArray& bytes) override { return QString::fromLatin1(bytes); }
  void sleep(int milliseconds) override;
  QTime localTime() override { return time; }
  QString timeSeparator() override { return separator; }
  void messageBox(const QString& text, TextPitch pitch) override;
  void showBusy(bool busy) override { log_.add(busy ? "Busy on" : "Busy off"); }
  QString openFileName(const FileDialogSetup& setup) override;
  QString saveFileName(const FileDialogSetup& setup) override;
  bool keepsDspGainsAtStart() override { return keepGainsAtStart; }
  void setKeepsDspGainsAtStart(bool keep) override { keepGainsAtStart = keep; }

 private:
  CallLog& log_;
};
