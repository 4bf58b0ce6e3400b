#pragma once

#include "dsp/dsp_driver.h"
#include "platform/platform.h"

// The bottom panel's one-shot DSP commands and read-back reports. They talk
// to the board and show message boxes only: no slider, gain word, status line
// or repaint is touched, so the next programming restores the slider gains.
class DspCommands {
 public:
  DspCommands(DspDriver& dsp, Platform& platform);

  // "PreProgrammed", "Mute" and "0 dB All": one command to the board each.
  void preProgrammed();
  void mute();
  void zeroDbAll();
  // "DLL Version": the library's version text alone in a message box.
  void showDllVersion();
  // "Read Equalizer Values": the 32 band gains the DSP holds.
  void readEqualizerValues();
  // "Read Tx Function": the value count in a first box, then, once that box
  // is closed, the values in two columns in a second box.
  void readTxFunction();

 private:
  DspDriver& dsp_;
  Platform& platform_;
};
