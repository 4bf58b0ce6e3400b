#include "dspsim/board/board_log.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "dspsim/board/printable_text.h"

namespace dspsim::board {
namespace {

constexpr char kPrefix[] = "zirovivizur-dsp: ";

// How long a board that stops waits for its last lines to be written.
constexpr auto kLastWords = std::chrono::seconds(1);

std::string LostLines(uint64_t count) {
  return kPrefix + std::to_string(count) +
         (count == 1 ? " line of this log could not be written and is lost\n"
                     : " lines of this log could not be written and are lost\n");
}

}  // namespace

struct BoardLog::Queue {
  struct Entry {
    std::string text;
    // A note of that many lines lost when above 0, else a line said.
    uint64_t lost = 0;
  };

  explicit Queue(Write w) : write(std::move(w)) {}

  // The whole of `text`; false when the log refused it.
  bool writeAll(const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = write(text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      written += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Lock held: the count of lines lost since the last note goes into the
  // queue here, where they went missing.
  void noteLost() {
    if (lost == 0) return;
    entries.push_back({LostLines(lost), lost});
    lost = 0;
  }

  // The log's own thread: writes the queue's lines in order until the log
  // is closed and nothing is left.
  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return !entries.empty() || closing; });
      if (entries.empty()) return;
      Entry entry = std::move(entries.front());
      entries.pop_front();
      if (entry.lost == 0) queued_bytes -= entry.text.size();
      writing = true;
      lock.unlock();
      const bool written = writeAll(entry.text);
      lock.lock();
      writing = false;
      if (!written) {
        lost += entry.lost > 0 ? entry.lost : 1;
      } else if (entries.empty()) {
        // The log moves again: what was lost meanwhile is said now rather
        // than with whatever line comes next, maybe much later.
        noteLost();
      }
      if (entries.empty()) idle.notify_all();
    }
  }

  Write write;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<Entry> entries;
  std::size_t queued_bytes = 0;
  uint64_t lost = 0;
  bool writing = false;
  bool closing = false;
  std::thread writer;
};

BoardLog::BoardLog(int fd)
    : BoardLog(
          Write([fd](const char* data, std::size_t size) { return ::write(fd, data, size); })) {}

BoardLog::BoardLog(Write write) : queue_(std::make_shared<Queue>(std::move(write))) {
  // The writer keeps its own share of the queue: one left behind in a
  // write that never returns must not be left with freed memory.
  queue_->writer = std::thread([queue = queue_] { queue->run(); });
}

BoardLog::~BoardLog() {
  std::unique_lock lock(queue_->mutex);
  queue_->closing = true;
  queue_->wake.notify_all();
  const bool out = queue_->idle.wait_for(
      lock, kLastWords, [&] { return queue_->entries.empty() && !queue_->writing; });
  lock.unlock();
  if (out) {
    queue_->writer.join();
  } else {
    queue_->writer.detach();
  }
}

void BoardLog::say(std::string_view text) {
  std::string line = kPrefix + PrintableText(text) + '\n';
  {
    const std::lock_guard lock(queue_->mutex);
    if (queue_->queued_bytes + line.size() > kMaxQueuedBytes) {
      ++queue_->lost;
      return;
    }
    queue_->noteLost();
    queue_->queued_bytes += line.size();
    queue_->entries.push_back({std::move(line), 0});
  }
  queue_->wake.notify_one();
}

void BoardLog::flush() {
  std::unique_lock lock(queue_->mutex);
  queue_->idle.wait(lock, [&] { return queue_->entries.empty() && !queue_->writing; });
}

}  // namespace dspsim::board
