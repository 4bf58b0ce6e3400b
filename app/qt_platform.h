/*
 * Implements the Platform interface with Qt and the system's library loader, so that code holding
 * a Platform gets its dialogs, waits, clock and stored settings here.
 */
#pragma once

#include "platform/platform.h"

// The platform as the running program has it: the operating system and Qt.
class QtPlatform final : public Platform {
 public:
  // The DSP library's file name on this system.
#ifdef _WIN32
  static constexpr const char* kDspLibraryFileName = "RUDEVOVED.dll";
#else
  static constexpr const char* kDspLibraryFileName = "libRUDEVOVED.so";
#endif

  // Construct it on the GUI thread: on Linux this changes the timer slack of the calling thread,
  // for the sake of sleep().
  QtPlatform(QString applicationTitle, QString dspLibraryFileName);

  bool loadDspLibrary() override;
  QString currentDirectory() override;
  QByteArray toLocal8Bit(const QString& text) override;
  QString fromLocal8Bit(const QByteArray& bytes) override;
  void sleep(int milliseconds) override;
  QTime localTime() override;
  QString timeSeparator() override;
  void messageBox(const QString& text, TextPitch pitch) override;
  void showBusy(bool busy) override;
  // Empty when the operator cancels; the same holds for saveFileName.
  QString openFileName(const FileDialogSetup& setup) override;
  QString saveFileName(const FileDialogSetup& setup) override;
  bool keepsDspGainsAtStart() override;
  void setKeepsDspGainsAtStart(bool keep) override;

  const QString& applicationTitle() const { return applicationTitle_; }
  const QString& dspLibraryFileName() const { return dspLibraryFileName_; }

 private:
  QString applicationTitle_;
  QString dspLibraryFileName_;
  // Empty until timeSeparator() first works it out.
  QString timeSeparator_;
};
