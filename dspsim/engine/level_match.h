#pragma once

#include <cstddef>

namespace dspsim {

// How much louder or softer the curve plays the programme than it comes in:
// the power of the output stage's sound against that of the input, each
// averaged over the last few seconds (an exponential average), so that a
// bypass can play the unequalized sound at the level the curve played it at
// and an A/B compares sound, not loudness.
//
// Data thread only: add() allocates nothing, takes no lock and makes no
// system call.
class LevelMatch {
 public:
  // The averages' time constant: a few seconds of programme, so that a
  // passing loud or quiet note does not move the match.
  static constexpr double kSeconds = 3.0;
  // The most the match raises or lowers the sound, either way.
  static constexpr double kMaxDb = 24.0;

  // One block at `rate` frames a second: `in_power` and `out_power` the mean
  // squares of its frames, both channels together. Silence in (a pause)
  // leaves the averages as they are: the match is of the programme.
  void add(double in_power, double out_power, std::size_t frames, double rate) noexcept;

  // The gain, linear, that brings the input to the curve's level; 1 before
  // any programme was heard.
  double gain() const noexcept;

 private:
  double in_ = 0.0;
  double out_ = 0.0;
  // The last blocks' weight, and what it was for: blocks come in one size
  // for minutes, and an exponential for each would cost more than the rest.
  std::size_t weight_frames_ = 0;
  double weight_rate_ = 0.0;
  double weight_ = 0.0;
};

// The mean square of `frames` samples of each of two channels: the engine's
// output stage. (Its input's comes with the input's levels, block_levels.h.)
double MeanSquare(const double* left, const double* right, std::size_t frames) noexcept;

}  // namespace dspsim
