#pragma once

#include <QByteArray>

#include "dsp/dsp_library.h"
#include "platform/platform.h"

// The bottom panel's one-shot DSP commands and read-back reports. They talk
// to the DSP and show message boxes only: no slider, gain word, status line
// or repaint is touched, so the next programming restores the slider gains.
class DspCommands {
 public:
  DspCommands(DspLibrary& dsp, Platform& platform);

  // "PreProgrammed": function 90, then 100 ms for the DSP to load it.
  void PreProgrammed();
  // "Mute": function 101, then 20 ms.
  void Mute();
  // "0 dB All": function 102, no wait.
  void ZeroDbAll();
  // "DLL Version": the library's version text alone in a message box.
  void ShowDllVersion();
  // "Read Equalizer Values": the 32 band gains the DSP holds.
  void ReadEqualizerValues();
  // "Read Tx Function": the value count in a first box, then, once that box
  // is closed, the values in two columns in a second box.
  void ReadTxFunction();

 private:
  DspLibrary& dsp_;
  Platform& platform_;
};

// The bytes of the library's version text: up to the first zero byte and at
// most 255 of them, never reading beyond either; empty for a null pointer.
QByteArray VersionBytes(const char* text);
