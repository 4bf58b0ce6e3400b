/*
 * Turns each library call into a line of the shared log and answers from scripted fields. Words
 * sent to the DSP appear in the log as hex, while words read back come from replyWords and only
 * their count is logged.
 */
#include "tests/support/recording_dsp_library.h"

#include <cstdio>
#include <stdexcept>

std::string RecordingDspLibrary::hexWords(const int32_t* words, int32_t count) {
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    // Room for a space, eight digits and the terminating zero.
    char word[10];
    std::snprintf(word, sizeof word, "%s%08X", i ? " " : "", static_cast<uint32_t>(words[i]));
    text += word;
  }
  return text;
}

int32_t RecordingDspLibrary::VX_Initialize(const uint8_t* path) {
  // The first byte holds the text length, so a length of 3 copies 4 bytes.
  if (path) initializedPath.assign(path, path + 1 + path[0]);
  log_.add("VX_Initialize");
  return 0;
}

int32_t RecordingDspLibrary::VX_Close() {
  log_.add("VX_Close");
  return 0;
}

const char* RecordingDspLibrary::VX_DLLVer() {
  log_.add("VX_DLLVer");
  return version;
}

int32_t RecordingDspLibrary::VX_DSPFuncTx(int32_t code, int32_t argument) {
  log_.add("VX_DSPFuncTx " + std::to_string(code) + " " + std::to_string(argument));
  // Thrown after logging, so a failed programming still shows in the log.
  if (failPrograms && code == 100) throw std::runtime_error("DSP not answering");
  return 0;
}

int32_t RecordingDspLibrary::VX_DSPFuncRx(int32_t code) {
  const auto found = replySizes.find(code);
  const int32_t size = found == replySizes.end() ? 0 : found->second;
  log_.add("VX_DSPFuncRx " + std::to_string(code));
  return size;
}

int32_t RecordingDspLibrary::VX_PutIntArray(const int32_t* words, int32_t count) {
  log_.add("VX_PutIntArray " + std::to_string(count) + " " + hexWords(words, count));
  return 0;
}

int32_t RecordingDspLibrary::VX_GetIntArray(int32_t* words, int32_t count) {
  // Missing words are filled with 0: two scripted words and a count of 3 give a third word of 0.
  for (int32_t i = 0; i < count; ++i)
    words[i] =
        i < static_cast<int32_t>(replyWords.size()) ? static_cast<int32_t>(replyWords[i]) : 0;
  log_.add("VX_GetIntArray " + std::to_string(count));
  return 0;
}
