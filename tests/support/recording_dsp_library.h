#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dsp/dsp_library.h"
#include "tests/support/call_log.h"

// The call that has the DSP take the gain words it was last given.
inline constexpr const char* kProgramming = "VX_DSPFuncTx 100 128";

// How often the gains were programmed in `log`.
inline int programmings(const CallLog& log) { return log.count(kProgramming); }

// A DSP library that logs every call ("VX_DSPFuncTx 100 128", words as
// 8 hex digits) and answers from what the test scripted.
class RecordingDspLibrary final : public DspLibrary {
 public:
  explicit RecordingDspLibrary(CallLog& log) : log_(log) {}

  std::map<int32_t, int32_t> replySizes;  // by function code; 0 otherwise
  std::vector<uint32_t> replyWords;       // copied out by VX_GetIntArray
  const char* version = "fake 1.0";
  std::vector<uint8_t> initializedPath;  // the length byte and the text
  bool failPrograms = false;             // VX_DSPFuncTx(100) throws, as a broken driver might

  int32_t VX_Initialize(const uint8_t* path) override;
  int32_t VX_Close() override;
  const char* VX_DLLVer() override;
  int32_t VX_DSPFuncTx(int32_t code, int32_t argument) override;
  int32_t VX_DSPFuncRx(int32_t code) override;
  int32_t VX_PutIntArray(const int32_t* words, int32_t count) override;
  int32_t VX_GetIntArray(int32_t* words, int32_t count) override;

  static std::string hexWords(const int32_t* words, int32_t count);

 private:
  CallLog& log_;
};
