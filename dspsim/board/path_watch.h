#pragma once

#include <cstdint>

#include "dspsim/protocol/board_protocol.h"

namespace dspsim::board {

// Whether the board's path state has changed enough that a watcher must
// hear of it, and the generation that says so. A tray icon waits on the
// board for as long as nothing changes, so what counts as a change is kept
// to what it shows: being connected, the output linked and the one wanted,
// the number of streams, whether blocks reach the board, the bypass, the
// phase, the limiter acting, and the level in or out crossing a step of
// kLevelStepDb (silence, below kSilenceDb, being a step of its own). A
// level moving within its step is no change, and the board looks at the
// levels at most once a second, so a level alone never answers a watcher
// more often than that. The decisions alone: a table test.
class PathWatch {
 public:
  static constexpr double kLevelStepDb = 6.0;
  static constexpr double kSilenceDb = -90.0;

  // The step a peak falls in: 0 for silence, else 1 + the whole steps of
  // kLevelStepDb above kSilenceDb.
  static int LevelStep(float peak);

  PathWatch() { state_.generation = 1; }

  // The newest state (its generation is ignored). True when it differs
  // from the one before as above: its generation has moved on.
  bool update(const PathStatus& state);

  // The newest state with its generation: never 0, so that a watcher that
  // has seen nothing yet is answered at once.
  const PathStatus& state() const { return state_; }

 private:
  PathStatus state_;
  bool first_ = true;
};

}  // namespace dspsim::board
