// The C entry points of the library: each takes the lock, runs the DSP and
// appends its trace line.

#include <chrono>
#include <mutex>
#include <string>
#include <utility>

#include "dsp/rudevoved.h"
#include "dspsim/dsp_state.h"
#include "dspsim/length_prefixed.h"
#include "dspsim/trace_format.h"
#include "dspsim/trace_writer.h"

namespace {

// Trace times count from the moment the library was loaded.
const auto kLoadTime = std::chrono::steady_clock::now();

constexpr char kVersionText[] = "RUDEVOVED software DSP 1.0.0";

std::mutex g_lock;

// The DSP and the trace are never destroyed: a caller may still close the
// library from its own exit-time cleanup, after this library's statics would
// otherwise be gone.
dspsim::Dsp& State() {
  static auto* const dsp = new dspsim::Dsp();
  return *dsp;
}

dspsim::TraceWriter& Trace() {
  static auto* const writer = new dspsim::TraceWriter(dspsim::TracePathFromEnvironment());
  return *writer;
}

std::chrono::nanoseconds SinceLoad() { return std::chrono::steady_clock::now() - kLoadTime; }

// Lines are only built when someone reads them.
template <typename MakeLine>
void Record(MakeLine make_line) {
  dspsim::TraceWriter& trace = Trace();
  if (trace.enabled()) trace.Write(make_line());
}

}  // namespace

extern "C" {

int32_t VX_Initialize(const uint8_t* path) {
  const auto time = SinceLoad();
  const std::lock_guard lock(g_lock);
  std::string bytes = dspsim::ReadLengthPrefixed(path);
  Record([&] { return dspsim::TraceInitialize(time, bytes); });
  State().Initialize(std::move(bytes));
  return 0;
}

int32_t VX_Close(void) {
  const auto time = SinceLoad();
  const std::lock_guard lock(g_lock);
  State().Close();
  Record([&] { return dspsim::TraceClose(time); });
  return 0;
}

const char* VX_DLLVer(void) {
  const auto time = SinceLoad();
  const std::lock_guard lock(g_lock);
  Record([&] { return dspsim::TraceDllVer(time); });
  return kVersionText;
}

int32_t VX_DSPFuncTx(int32_t code, int32_t argument) {
  const auto time = SinceLoad();
  const std::lock_guard lock(g_lock);
  State().Transmit(code, argument);
  Record([&] { return dspsim::TraceTx(time, code, argument); });
  return 0;
}

int32_t VX_DSPFuncRx(int32_t code) {
  const auto time = SinceLoad();
  const std::lock_guard lock(g_lock);
  const int32_t reply_size = State().Receive(code);
  Record([&] { return dspsim::TraceRx(time, code, reply_size); });
  return reply_size;
}

int32_t VX_PutIntArray(const int32_t* words, int32_t count) {
  const auto time = SinceLoad();
  const std::lock_guard lock(g_lock);
  State().Put(words, count);
  Record([&] { return dspsim::TracePut(time, words, count); });
  return 0;
}

int32_t VX_GetIntArray(int32_t* words, int32_t count) {
  const auto time = SinceLoad();
  const std::lock_guard lock(g_lock);
  State().Get(words, count);
  Record([&] { return dspsim::TraceGet(time, words, count); });
  return 0;
}

}  // extern "C"
