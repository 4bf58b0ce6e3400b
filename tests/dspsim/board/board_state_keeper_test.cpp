// The board's state goes to disk behind its answers: handing a state over
// never waits for the disk, states handed over while a write is held up
// come down to the newest, the last one is on disk when the keeper
// finishes, and the file is whole whenever one might look.
#include "dspsim/board/board_state_keeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/dspsim/board/board_fixture.h"

namespace {

using dspsim::board::ParseState;
using dspsim::board::SavedState;
using dspsim::board::StateFileCalls;

// The state file's disk, held up by the test: the first flush to disk waits
// until Release. It notes each state written, an fsync made on the thread
// that handed the state over (a write its answer would wait for), and
// whatever a reader of the state file would have found that was neither
// nothing nor a whole state of `states`.
class HeldDisk {
 public:
  HeldDisk(std::filesystem::path file, std::vector<SavedState> states)
      : file_(std::move(file)), states_(std::move(states)) {}

  StateFileCalls Calls() {
    const auto system = StateFileCalls::System();
    return {system.open_at,
            [this, system](int fd, const void* data, std::size_t size) {
              Look();
              const ssize_t written = system.write(fd, data, size);
              const std::lock_guard lock(mutex_);
              if (auto state = ParseState(std::string(static_cast<const char*>(data), size))) {
                written_.push_back(std::move(*state));
              }
              return written;
            },
            [this, system](int fd) {
              Look();
              std::unique_lock lock(mutex_);
              if (std::this_thread::get_id() == hander_) {
                on_hander_ = true;
              } else {
                held_ = true;
                changed_.notify_all();
                changed_.wait(lock, [&] { return released_; });
              }
              return system.fsync(fd);
            },
            [this, system](int folder, const char* from, const char* to) {
              Look();
              const int renamed = system.rename_at(folder, from, to);
              Look();
              return renamed;
            }};
  }

  // Until a write is held, or one was made by the thread handing states over.
  void WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_ || on_hander_; });
  }
  void Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  bool OnHander() {
    const std::lock_guard lock(mutex_);
    return on_hander_;
  }
  std::vector<SavedState> Written() {
    const std::lock_guard lock(mutex_);
    return written_;
  }
  std::vector<std::string> Torn() {
    const std::lock_guard lock(mutex_);
    return torn_;
  }

 private:
  void Look() {
    std::ifstream in(file_);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    const auto state = ParseState(text.str());
    const std::lock_guard lock(mutex_);
    if (!state || std::ranges::find(states_, *state) == states_.end()) torn_.push_back(text.str());
  }

  const std::filesystem::path file_;
  const std::vector<SavedState> states_;
  const std::thread::id hander_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
  bool on_hander_ = false;
  std::vector<SavedState> written_;
  std::vector<std::string> torn_;
};

// Three moves of one slider, as the board hands them over.
std::vector<SavedState> Moves() {
  std::vector<SavedState> states(3);
  for (std::size_t i = 0; i < states.size(); ++i) {
    states[i].session_open = true;
    states[i].gains[4] = 0x40000000u + static_cast<uint32_t>(i);
  }
  return states;
}

TEST(StateKeeperTest, AnswersWhileTheDiskIsHeldAndWritesTheNewestStateLast) {
  TempFolder folder;
  const auto file = folder.path() / "zirovivizur" / "dsp-state";
  const auto moves = Moves();
  HeldDisk disk(file, moves);
  dspsim::board::StateStore store(
      file, [](const std::string& line) { ADD_FAILURE() << line; }, disk.Calls());
  {
    dspsim::board::StateKeeper keeper(store);
    keeper.keep(moves[0]);
    disk.WaitUntilHeld();
    // The next moves are handed over while the first is still on its way.
    keeper.keep(moves[1]);
    keeper.keep(moves[2]);
    EXPECT_FALSE(disk.OnHander()) << "a state was written on the thread that answers";
    EXPECT_EQ(disk.Written(), std::vector<SavedState>{moves[0]});
    disk.Release();
    keeper.finish();
  }
  EXPECT_EQ(disk.Written(), (std::vector<SavedState>{moves[0], moves[2]}));
  EXPECT_EQ(store.load(), moves[2]);
  EXPECT_EQ(disk.Torn(), std::vector<std::string>{});
}

// The board hands its state over once more as it stops; unchanged, it costs
// no second wait for the disk.
TEST(StateKeeperTest, TheStateHandedOverLastIsNotWrittenAgain) {
  TempFolder folder;
  const auto file = folder.path() / "zirovivizur" / "dsp-state";
  const auto moves = Moves();
  HeldDisk disk(file, moves);
  dspsim::board::StateStore store(
      file, [](const std::string& line) { ADD_FAILURE() << line; }, disk.Calls());
  dspsim::board::StateKeeper keeper(store);
  keeper.keep(moves[0]);
  disk.WaitUntilHeld();
  keeper.keep(moves[0]);
  disk.Release();
  keeper.finish();
  EXPECT_EQ(disk.Written(), std::vector<SavedState>{moves[0]});
}

}  // namespace
