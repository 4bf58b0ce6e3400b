// A DSP library that lacks one of the seven operations, VX_DLLVer: the loader
// must refuse to start a program that links it. Each operation it has writes
// its name into the trace file, so a program that got as far as calling one
// leaves a trace.
#include <cstdio>
#include <cstdlib>

#include "dsp/rudevoved.h"

namespace {

int32_t traced(const char* operation) {
  if (const char* path = std::getenv("RUDEVOVED_TRACE")) {
    if (std::FILE* file = std::fopen(path, "a")) {
      std::fprintf(file, "0\t%s\n", operation);
      std::fclose(file);
    }
  }
  return 0;
}

}  // namespace

extern "C" {

RUDEVOVED_API int32_t VX_Initialize(const uint8_t*) { return traced("VX_Initialize"); }
RUDEVOVED_API int32_t VX_Close(void) { return traced("VX_Close"); }
RUDEVOVED_API int32_t VX_DSPFuncTx(int32_t, int32_t) { return traced("VX_DSPFuncTx"); }
RUDEVOVED_API int32_t VX_DSPFuncRx(int32_t) { return traced("VX_DSPFuncRx"); }
RUDEVOVED_API int32_t VX_PutIntArray(const int32_t*, int32_t) { return traced("VX_PutIntArray"); }
RUDEVOVED_API int32_t VX_GetIntArray(int32_t*, int32_t) { return traced("VX_GetIntArray"); }
}
