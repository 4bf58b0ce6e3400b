#pragma once

#include <cstddef>
#include <vector>

namespace dspsim {

// A look-ahead peak limiter for the engine's stereo output: no sample leaves
// it louder than kCeiling, and while the sound stays below the ceiling it
// only delays it, by lookaheadFrames(), sample for sample.
//
// Both channels get one gain, so the stereo image does not move. A peak is
// seen lookaheadFrames() early: the gain falls in a straight line to what
// the peak allows, reaching it exactly on the peak, so nothing is ever cut
// off hard; afterwards it recovers over about kReleaseSeconds.
//
// Made off the audio thread; process() allocates nothing, takes no lock and
// makes no system call.
class PeakLimiter {
 public:
  // -0.1 dBFS, rounded down so that single precision does not round above it.
  static constexpr double kCeiling = 0.98855;
  static constexpr double kLookaheadSeconds = 0.001;
  static constexpr double kReleaseSeconds = 0.05;

  explicit PeakLimiter(double sampleRate);

  // In place, `frames` frames of both channels.
  void process(double* left, double* right, std::size_t frames) noexcept;

  std::size_t lookaheadFrames() const noexcept { return lookahead_; }
  // How often the gain left unity to hold a peak down since the limiter was
  // made: one action per loud passage, however long.
  std::size_t actions() const noexcept { return actions_; }

 private:
  // The most gain allowed now for the peak `distance` frames ahead needing
  // `needed`: a straight line from 1 (beyond the look-ahead) down to it.
  double allowed(double needed, std::size_t distance) const noexcept;
  // While nothing in the ring or in these frames reaches the ceiling and the
  // gain is at unity, the limiter only delays: that is done a run of frames
  // at a time, far cheaper than frame by frame.
  bool quiet(const double* left, const double* right, std::size_t frames) const noexcept;
  void delay(double* samples, std::vector<double>& ring, std::size_t frames) noexcept;
  void limit(double* left, double* right, std::size_t frames) noexcept;

  std::size_t lookahead_;
  double release_;
  // Rings of lookahead_ frames: the samples not yet out and the gain each
  // needs; `position_` is the oldest, the one going out now.
  std::vector<double> left_, right_, needed_;
  // The ring in order, while a run of frames is delayed.
  std::vector<double> ordered_;
  std::size_t position_ = 0;
  // How many frames in the ring need less than unity gain.
  std::size_t loud_ = 0;
  double gain_ = 1.0;
  std::size_t actions_ = 0;
};

}  // namespace dspsim
