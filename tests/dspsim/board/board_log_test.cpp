// The board's log never makes the one who says a line wait for the log's
// reader, and counts what it could not write.
#include "dspsim/board/board_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using dspsim::board::BoardLog;

// A reader of the log that the test holds up: the first write waits until
// Release. It takes at most a few bytes a write, as a pipe near full does,
// refuses the first `failing` writes after the hold, and notes a write made
// on the thread that says the lines, which would be a write the board's
// answers wait for.
class HeldReader {
 public:
  explicit HeldReader(int failing = 0) : failing_(failing) {}

  BoardLog::Write Write() {
    return [this](const char* data, std::size_t size) -> ssize_t {
      std::unique_lock lock(mutex_);
      if (std::this_thread::get_id() == sayer_) {
        on_sayer_ = true;
      } else {
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
      }
      if (failing_ > 0) {
        --failing_;
        errno = EPIPE;
        return -1;
      }
      const std::size_t taken = std::min<std::size_t>(size, 7);
      text_.append(data, taken);
      return static_cast<ssize_t>(taken);
    };
  }
  // Until the log's writer is held in its first write, or a line was
  // written by the sayer itself.
  void WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_ || on_sayer_; });
  }
  void Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  bool WroteOnSayer() {
    const std::lock_guard lock(mutex_);
    return on_sayer_;
  }
  std::vector<std::string> Lines() {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    std::istringstream in(text_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_TRUE(text_.empty() || text_.back() == '\n') << "a line cut short";
    return lines;
  }

 private:
  const std::thread::id sayer_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
  bool on_sayer_ = false;
  int failing_;
  std::string text_;
};

std::string Logged(const std::string& text) { return "zirovivizur-dsp: " + text; }

// A reader that stops reading: every line is said at once, those beyond
// what the log may hold are counted, and the count is said once the log
// moves again, after the lines written before them and before those after.
TEST(BoardLogTest, AReaderThatStopsHoldsUpNoOneAndLosesLinesCounted) {
  constexpr int kLines = 5000;  // far beyond the queue
  HeldReader reader;
  BoardLog log(reader.Write());
  log.say("first");
  reader.WaitUntilHeld();
  for (int i = 0; i < kLines; ++i) log.say("line " + std::to_string(i));
  EXPECT_FALSE(reader.WroteOnSayer()) << "the one who says a line waits for the log";
  reader.Release();
  log.flush();
  log.say("after\nzirovivizur-dsp: forged");
  log.flush();

  const auto lines = reader.Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), Logged("first"));
  int kept = 0;
  while (1 + kept < static_cast<int>(lines.size()) &&
         lines[1 + kept] == Logged("line " + std::to_string(kept))) {
    ++kept;
  }
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, kLines);
  ASSERT_EQ(lines.size(), 1u + kept + 2u);
  EXPECT_EQ(lines[1 + kept], Logged(std::to_string(kLines - kept) +
                                    " lines of this log could not be written and are lost"));
  EXPECT_EQ(lines.back(), Logged("after\\x0Azirovivizur-dsp: forged"));
}

// A log that refuses lines (its reader closed it, the disk under it full):
// they are counted as lost and said when a line gets through again.
TEST(BoardLogTest, LinesTheLogRefusesAreCountedAndSaid) {
  HeldReader reader(3);
  BoardLog log(reader.Write());
  for (const char* text : {"a", "b", "c", "d"}) log.say(text);
  reader.WaitUntilHeld();
  reader.Release();
  log.flush();
  EXPECT_EQ(reader.Lines(),
            (std::vector<std::string>{
                Logged("d"), Logged("3 lines of this log could not be written and are lost")}));
  EXPECT_FALSE(reader.WroteOnSayer());
}

}  // namespace
