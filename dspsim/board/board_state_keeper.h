#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "dspsim/board/board_service.h"
#include "dspsim/board/board_state_file.h"

namespace dspsim::board {

// Keeps the board's state on disk behind its answers. The board hands over
// each state as it changes and answers at once; a thread of the keeper's
// own writes it to the state file. Writing waits for the disk twice (the
// file's data, then the folder's rename), which on a slow or busy disk
// takes longer than a client waits for its answer; and a slider move
// changes the state twice (the staged words, then the gains). So states
// handed over while a write runs are not queued: the next write takes the
// newest of them, and the ones between are never written. The file on disk
// is always one of the states handed over, whole (StateStore::save).
class StateKeeper {
 public:
  // Writes through `store`, which must outlive the keeper.
  explicit StateKeeper(StateStore& store);
  // Finish().
  ~StateKeeper();
  StateKeeper(const StateKeeper&) = delete;
  StateKeeper& operator=(const StateKeeper&) = delete;

  // The state to keep from now on; returns without waiting for the disk.
  // The state handed over last is not written again.
  void keep(const SavedState& state);
  // Returns once the last state handed over is written (or its write has
  // failed, and said so), and stops the writer: the board's stop, after
  // which nothing more is handed over.
  void finish();

 private:
  void run();

  StateStore& store_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // The newest state not yet taken by the writer.
  std::optional<SavedState> pending_;
  std::optional<SavedState> last_;
  bool finishing_ = false;
  std::thread writer_;
};

}  // namespace dspsim::board
