#include "dspsim/board/path_watch.h"

#include <cmath>
#include <tuple>

namespace dspsim::board {
namespace {

// What a watcher is told of; levels by their steps, and only while blocks
// reach the board (else they are the last second's before it stopped).
auto Shown(const PathStatus& s) {
  const int in = s.cycles ? PathWatch::LevelStep(s.peak_in) : -1;
  const int out = s.cycles ? PathWatch::LevelStep(s.peak_out) : -1;
  return std::tuple(s.sound_server, s.output, s.output_description, s.wanted_description, s.streams,
                    s.cycles, s.bypass, s.minimum_phase, s.limiting, in, out);
}

}  // namespace

int PathWatch::LevelStep(float peak) {
  if (!(peak > 0.0f)) return 0;
  const double db = 20.0 * std::log10(static_cast<double>(peak));
  if (!(db >= kSilenceDb)) return 0;
  return 1 + static_cast<int>(std::floor((db - kSilenceDb) / kLevelStepDb));
}

bool PathWatch::update(const PathStatus& state) {
  const bool changed = first_ || Shown(state) != Shown(state_);
  const uint32_t generation = state_.generation;
  state_ = state;
  state_.generation = generation;
  if (changed) {
    first_ = false;
    // Wraps past 0, which no watcher may be told.
    if (++state_.generation == 0) state_.generation = 1;
  }
  return changed;
}

}  // namespace dspsim::board
