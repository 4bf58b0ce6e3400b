/*
 * Passes each of the seven operations straight to the C function of the same name, with arguments
 * and result unchanged. The leading :: is needed: without it the name finds the member itself,
 * which would call itself without end.
 */
#include "dsp/linked_dsp_library.h"

#include "dsp/rudevoved.h"

int32_t LinkedDspLibrary::VX_Initialize(const uint8_t* path) { return ::VX_Initialize(path); }
int32_t LinkedDspLibrary::VX_Close() { return ::VX_Close(); }
const char* LinkedDspLibrary::VX_DLLVer() { return ::VX_DLLVer(); }
int32_t LinkedDspLibrary::VX_DSPFuncTx(int32_t code, int32_t argument) {
  return ::VX_DSPFuncTx(code, argument);
}
int32_t LinkedDspLibrary::VX_DSPFuncRx(int32_t code) { return ::VX_DSPFuncRx(code); }
int32_t LinkedDspLibrary::VX_PutIntArray(const int32_t* words, int32_t count) {
  return ::VX_PutIntArray(words, count);
}
int32_t LinkedDspLibrary::VX_GetIntArray(int32_t* words, int32_t count) {
  return ::VX_GetIntArray(words, count);
}
