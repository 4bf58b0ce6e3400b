/*
 * Hands PipeWire's log calls on to the board's callback. The four C entry points, variadic or not,
 * with a topic or without, all end in logv(), which either counts the message or formats and says
 * it. The constructor fills the method table and installs the logger; the destructor takes it out
 * again.
 */
#include "dspsim/board/pipewire/pipewire_log.h"

#include <cstdarg>
#include <cstdio>

namespace dspsim {
namespace {

// One flag per thread, so logv() knows its caller without a lock.
thread_local bool on_data_thread = false;

void LogTV(void* object, spa_log_level, const spa_log_topic* topic, const char*, int, const char*,
           const char* format, va_list arguments) {
  static_cast<PipeWireLog*>(object)->logv(topic, format, arguments);
}

void LogV(void* object, spa_log_level level, const char* file, int line, const char* function,
          const char* format, va_list arguments) {
  LogTV(object, level, nullptr, file, line, function, format, arguments);
}

void LogT(void* object, spa_log_level level, const spa_log_topic* topic, const char* file, int line,
          const char* function, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogTV(object, level, topic, file, line, function, format, arguments);
  va_end(arguments);
}

void Log(void* object, spa_log_level level, const char* file, int line, const char* function,
         const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogTV(object, level, nullptr, file, line, function, format, arguments);
  va_end(arguments);
}

}  // namespace

PipeWireLog::PipeWireLog(const Say& say) : say_(say) {
  methods_.version = SPA_VERSION_LOG_METHODS;
  methods_.log = Log;
  methods_.logv = LogV;
  methods_.logt = LogT;
  methods_.logtv = LogTV;
  log_.iface.type = SPA_TYPE_INTERFACE_Log;
  log_.iface.version = SPA_VERSION_LOG;
  log_.iface.cb.funcs = &methods_;
  log_.iface.cb.data = this;
  // Read before pw_log_set() below, while pw_log_get() still returns the earlier logger.
  log_.level = pw_log_get()->level;  // as PIPEWIRE_DEBUG asks
  pw_log_set(&log_);
}

// Null puts PipeWire's default logger back, so its global pointer does not outlive this object.
PipeWireLog::~PipeWireLog() { pw_log_set(nullptr); }

void PipeWireLog::markDataThread() noexcept { on_data_thread = true; }

void PipeWireLog::logv(const spa_log_topic* topic, const char* format, va_list arguments) {
  if (on_data_thread) {
    unsaid_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // The exchange reads and zeroes in one step: a message counted meanwhile is kept for the next
  // report.
  if (const std::uint64_t unsaid = unsaid_.exchange(0, std::memory_order_relaxed)) {
    say_("PipeWire: " + std::to_string(unsaid) + (unsaid == 1 ? " message" : " messages") +
         " of the audio thread not logged");
  }
  // A longer message is cut to 511 characters and the closing zero.
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  std::string line = "PipeWire: ";
  if (topic != nullptr && topic->topic != nullptr) line += std::string(topic->topic) + ": ";
  say_(line + text);
}

}  // namespace dspsim
