#pragma once

#include <QString>

#include "app/qt_platform.h"
#include "dsp/dsp_library.h"
#include "platform/platform.h"

// The running program's platform with its blocking waits taken out: what a
// benchmark then times is the program's own work around those waits. Clock,
// locale and busy cursor stay the real ones, since the program pays for them
// on every programming; boxes and dialogs answer at once.
class ZeroWaitPlatform final : public Platform {
 public:
  ZeroWaitPlatform();

  QString openPath;  // the open dialog's answer
  int boxes = 0;

  bool loadDspLibrary() override { return true; }
  QString currentDirectory() override { return real_.currentDirectory(); }
  QByteArray toLocal8Bit(const QString& text) override { return real_.toLocal8Bit(text); }
  QString fromLocal8Bit(const QByteArray& bytes) override { return real_.fromLocal8Bit(bytes); }
  void sleep(int) override {}
  QTime localTime() override { return real_.localTime(); }
  QString timeSeparator() override { return real_.timeSeparator(); }
  void messageBox(const QString&, TextPitch) override { ++boxes; }
  void showBusy(bool busy) override { real_.showBusy(busy); }
  QString openFileName(const FileDialogSetup&) override { return openPath; }
  QString saveFileName(const FileDialogSetup&) override { return {}; }
  bool keepsDspGainsAtStart() override { return false; }
  void setKeepsDspGainsAtStart(bool) override {}

 private:
  QtPlatform real_;
};

// A DSP that takes every call and does nothing, so that only the program's
// side of a programming is timed; it counts the programming commands.
class SilentDspLibrary final : public DspLibrary {
 public:
  int programmings = 0;

  int32_t VX_Initialize(const uint8_t*) override { return 0; }
  int32_t VX_Close() override { return 0; }
  const char* VX_DLLVer() override { return "silent"; }
  int32_t VX_DSPFuncTx(int32_t code, int32_t) override {
    if (code == 100) ++programmings;
    return 0;
  }
  int32_t VX_DSPFuncRx(int32_t) override { return 0; }
  int32_t VX_PutIntArray(const int32_t*, int32_t) override { return 0; }
  int32_t VX_GetIntArray(int32_t*, int32_t) override { return 0; }
};
