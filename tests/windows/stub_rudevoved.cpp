// A RUDEVOVED.dll of the tests' own, standing in for the maker's: the seven
// operations, each writing its name and arguments as one line to the file
// named by STUB_RUDEVOVED_LOG. Built without one operation
// (STUB_WITHOUT_GET), it is a DLL the program must refuse to start with.
#include <cstdio>
#include <cstdlib>

#include "dsp/rudevoved.h"

namespace {

void record(const char* line, long first = 0, long second = 0) {
  const char* path = std::getenv("STUB_RUDEVOVED_LOG");
  if (path == nullptr) return;
  if (std::FILE* log = std::fopen(path, "ab")) {
    std::fprintf(log, "%s\t%ld\t%ld\n", line, first, second);
    std::fclose(log);
  }
}

int32_t words[32];

}  // namespace

extern "C" {

int32_t RUDEVOVED_CALL VX_Initialize(const uint8_t* path) {
  record("VX_Initialize", path ? path[0] : -1);
  return 0;
}
int32_t RUDEVOVED_CALL VX_Close(void) {
  record("VX_Close");
  return 0;
}
const char* RUDEVOVED_CALL VX_DLLVer(void) {
  record("VX_DLLVer");
  return "maker's stand-in";
}
int32_t RUDEVOVED_CALL VX_DSPFuncTx(int32_t code, int32_t argument) {
  record("VX_DSPFuncTx", code, argument);
  return 0;
}
int32_t RUDEVOVED_CALL VX_DSPFuncRx(int32_t code) {
  record("VX_DSPFuncRx", code);
  return 128;
}
int32_t RUDEVOVED_CALL VX_PutIntArray(const int32_t* put, int32_t count) {
  record("VX_PutIntArray", count, put && count > 16 ? put[16] : 0);
  for (int32_t i = 0; put && i < count && i < 32; ++i) words[i] = put[i];
  return 0;
}
#ifndef STUB_WITHOUT_GET
int32_t RUDEVOVED_CALL VX_GetIntArray(int32_t* got, int32_t count) {
  record("VX_GetIntArray", count);
  for (int32_t i = 0; got && i < count; ++i) got[i] = i < 32 ? words[i] : 0;
  return 0;
}
#endif
}
