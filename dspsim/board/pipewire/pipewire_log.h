#pragma once

#include <pipewire/pipewire.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace dspsim {

// PipeWire's own messages (warnings, more with PIPEWIRE_DEBUG): its default
// logger writes them to standard error from whichever thread meets them,
// the loop's with its lock held among them. They go to the board's log
// instead (`say`), which never waits for its reader. Installed while it
// lives.
//
// The sound graph's data thread may not lock or allocate, which saying a
// line does: what PipeWire says there is only counted, and the count is
// said with the next message of another thread.
class PipeWireLog {
 public:
  using Say = std::function<void(const std::string&)>;

  explicit PipeWireLog(const Say& say);
  ~PipeWireLog();
  PipeWireLog(const PipeWireLog&) = delete;
  PipeWireLog& operator=(const PipeWireLog&) = delete;

  // Marks the calling thread as the data thread, for good. Real-time safe.
  static void markDataThread() noexcept;

  // What PipeWire calls; public for the tests, which call it as PipeWire
  // would.
  void logv(const spa_log_topic* topic, const char* format, va_list arguments);

 private:
  const Say& say_;
  std::atomic<std::uint64_t> unsaid_{0};
  spa_log log_{};
  spa_log_methods methods_{};
};

}  // namespace dspsim
