#pragma once

#include "dsp/dsp_library.h"

// Forwards every operation to the library the program was linked against.
class LinkedDspLibrary final : public DspLibrary {
 public:
  int32_t VX_Initialize(const uint8_t* path) override;
  int32_t VX_Close() override;
  const char* VX_DLLVer() override;
  int32_t VX_DSPFuncTx(int32_t code, int32_t argument) override;
  int32_t VX_DSPFuncRx(int32_t code) override;
  int32_t VX_PutIntArray(const int32_t* words, int32_t count) override;
  int32_t VX_GetIntArray(int32_t* words, int32_t count) override;
};
