#pragma once

#include <QByteArray>
#include <QString>
#include <QTime>

// What the program needs of the operating system and the toolkit, kept
// behind one small interface so that the equalizer, the DSP commands and the
// settings run without a screen: tests give them a fake whose sleep advances
// a virtual clock, whose message boxes are recorded and whose file dialogs
// return a scripted path.
class Platform {
 public:
  enum class TextPitch { Proportional, Fixed };

  struct FileDialogSetup {
    QString filter;         // one entry, as "*.HAL"
    QString defaultSuffix;  // appended to a name typed without one
    QString fileName;       // the name proposed
  };

  virtual ~Platform() = default;

  // Explicit load of the DSP library by its file name (libRUDEVOVED.so,
  // RUDEVOVED.dll); false when it fails.
  virtual bool loadDspLibrary() = 0;
  virtual QString currentDirectory() = 0;
  // The locale's 8-bit encoding, both ways.
  virtual QByteArray toLocal8Bit(const QString& text) = 0;
  virtual QString fromLocal8Bit(const QByteArray& bytes) = 0;
  // Blocks the calling thread.
  virtual void sleep(int milliseconds) = 0;
  virtual QTime localTime() = 0;
  // The user's regional time separator; empty when the settings give none.
  virtual QString timeSeparator() = 0;
  // Modal box with one OK button and the application title as caption;
  // returns when the operator closes it. Lines are separated by CR.
  virtual void messageBox(const QString& text, TextPitch pitch = TextPitch::Proportional) = 0;
  // The busy cursor, shown while a long command runs.
  virtual void showBusy(bool busy) = 0;
  // The chosen path, or an empty text when the operator cancels.
  virtual QString openFileName(const FileDialogSetup& setup) = 0;
  virtual QString saveFileName(const FileDialogSetup& setup) = 0;
  // "Keep the DSP's Gains at Start", remembered between runs; off until the
  // user turns it on.
  virtual bool keepsDspGainsAtStart() = 0;
  virtual void setKeepsDspGainsAtStart(bool keep) = 0;
};
