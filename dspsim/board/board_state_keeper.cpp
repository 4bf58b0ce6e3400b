/*
 * Passes states to the writer thread through one slot under a mutex, with a condition variable to
 * wake it for a new state or the end.
 */
#include "dspsim/board/board_state_keeper.h"

#include <utility>

namespace dspsim::board {

StateKeeper::StateKeeper(StateStore& store) : store_(store) {
  writer_ = std::thread([this] { run(); });
}

StateKeeper::~StateKeeper() { finish(); }

void StateKeeper::keep(const SavedState& state) {
  {
    const std::lock_guard lock(mutex_);
    if (last_ == state) return;
    pending_ = last_ = state;
  }
  wake_.notify_one();
}

void StateKeeper::finish() {
  {
    const std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
  // A second call, as from the destructor after finish(), finds nothing left to join.
  if (writer_.joinable()) writer_.join();
}

void StateKeeper::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Asleep while nothing changes.
    wake_.wait(lock, [&] { return pending_.has_value() || finishing_; });
    // An empty slot here means finishing; a state still pending is written before the thread ends.
    if (!pending_) return;
    const SavedState state = std::move(*pending_);
    pending_.reset();
    lock.unlock();
    store_.save(state);
    lock.lock();
  }
}

}  // namespace dspsim::board
