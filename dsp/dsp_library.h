#pragma once

#include <cstdint>

// The seven operations of the DSP interface library, as the program calls
// them. The production form forwards to the linked library; tests record.
class DspLibrary {
 public:
  virtual ~DspLibrary() = default;

  virtual int32_t VX_Initialize(const uint8_t* path) = 0;
  virtual int32_t VX_Close() = 0;
  virtual const char* VX_DLLVer() = 0;
  virtual int32_t VX_DSPFuncTx(int32_t code, int32_t argument) = 0;
  virtual int32_t VX_DSPFuncRx(int32_t code) = 0;
  virtual int32_t VX_PutIntArray(const int32_t* words, int32_t count) = 0;
  virtual int32_t VX_GetIntArray(int32_t* words, int32_t count) = 0;
};
