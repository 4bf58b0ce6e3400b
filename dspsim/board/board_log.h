#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace dspsim::board {

// The board's log: one line for each thing said, "zirovivizur-dsp: " and
// the text with its control characters escaped (PrintableText). Lines are
// written by a thread of the log's own, so that saying something never
// waits for whoever reads the log: a journal that lags or a pipe whose
// reader has stopped would otherwise stop the board's answers, and the
// sound graph's loop with them. While the writing is held up, lines wait
// in a queue of bounded size; lines beyond it, and lines whose write
// fails, are counted, and the count is said as soon as the log takes a
// line again.
class BoardLog {
 public:
  // Writes `size` bytes of `data`, as write(2) does: what it wrote, or -1.
  using Write = std::function<ssize_t(const char* data, std::size_t size)>;

  // At most this much text waits to be written.
  static constexpr std::size_t kMaxQueuedBytes = 64 * 1024;

  // Logs to the descriptor `fd` (the board's standard error).
  explicit BoardLog(int fd);
  explicit BoardLog(Write write);
  // Gives the lines still queued a moment to be written; a log that does
  // not take them by then is left to a writer the process ends with.
  ~BoardLog();
  BoardLog(const BoardLog&) = delete;
  BoardLog& operator=(const BoardLog&) = delete;

  // Queues a line of `text`; never waits for the log. Any thread.
  void say(std::string_view text);
  // Waits until the writer has taken every line said so far: written, or
  // counted as lost. For a board that must know its log is out.
  void flush();

 private:
  struct Queue;
  std::shared_ptr<Queue> queue_;
};

}  // namespace dspsim::board
