#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "dsp/dsp_library.h"
#include "dsp/gain_vector.h"
#include "platform/platform.h"

// The program's driver of the DSP board (the maker's, or the software DSP of
// dspsim/, in process or as the board service): every operation the program
// needs, each one the library calls in their order with the waits the board
// needs between them. Function codes, waits, byte counts, reply sizes and the
// encoding of the data file path are known here and nowhere else; above this,
// the program deals in gain words, reply sizes and texts.
class DspDriver {
 public:
  DspDriver(DspLibrary& library, Platform& platform);

  // Initialises the library with the data file path and gives the board the
  // 100 ms it needs before it can be programmed.
  void open(const QString& dataFilePath);
  // Hands over the 32 gain words and makes them the board's gains: 20 ms for
  // the words to settle before the command, 20 ms after it.
  void program(const band::GainVector& words);
  // "PreProgrammed": the board loads its preset curve, 100 ms.
  void loadPreset();
  // "Mute": all gains 0, then 20 ms.
  void mute();
  // "0 dB All": all gains 1, no wait.
  void setUnityGains();

  struct GainsReply {
    int32_t replyBytes = 0;
    band::GainVector words{};
  };
  // The gains the board holds, with the size it gives for its reply. The
  // words are fetched twice into the same buffer, the second fetch counting.
  GainsReply readGains();

  // Asks for the transfer function and gives the size of the reply in bytes;
  // fetchTransferFunction then collects `count` words of it.
  int32_t requestTransferFunction();
  std::vector<uint32_t> fetchTransferFunction(int32_t count);

  // The library's version text as bytes in the locale's 8-bit encoding.
  QByteArray version();
  void close();

 private:
  DspLibrary& library_;
  Platform& platform_;
};

// The data file path as the library takes it: one length byte, then the path
// in the locale's 8-bit encoding; at most its first 255 UTF-16 code units are
// converted and the result is cut to 255 bytes. No terminating zero.
QByteArray lengthPrefixedPath(const QString& path,
                              const std::function<QByteArray(const QString&)>& toLocal8Bit);

// The bytes of the library's version text: up to the first zero byte and at
// most 255 of them, never reading beyond either; empty for a null pointer.
QByteArray versionBytes(const char* text);
