#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dspsim {

// A look-ahead peak limiter for the engine's stereo output: no sample leaves
// it louder than kCeiling, and while the sound stays below the ceiling it
// only delays it, by lookaheadFrames(), sample for sample.
//
// Each channel is held down by its own peaks alone: a loud left channel
// leaves the right one untouched, and a sound in the middle (the same in
// both) gets the same gain in both, so its place does not move.
//
// A listener should not hear it work. Per channel:
// - every sample asks for the gain that brings it to the ceiling;
// - the lowest gain asked for over the look-ahead and the kHoldSeconds
//   before is held: a steady tone down to kLowestHeldHz keeps one gain for
//   all its periods, so the limiter adds no ripple of its own to it;
// - once the hold lets go, the gain comes back smoothly in dB, and the
//   deeper it is, the slower (kReleaseSeconds at the top, kReleasePerDb
//   more for every dB below): deep reduction recovers without pumping;
// - the result is averaged over the look-ahead, so the gain falls in a
//   straight line to what a peak needs, reaching it exactly on the peak:
//   nothing is ever cut off hard.
//
// Made off the audio thread; process() allocates nothing, takes no lock and
// makes no system call.
class PeakLimiter {
 public:
  // -0.1 dBFS, rounded down so that single precision does not round above it.
  static constexpr double kCeiling = 0.98855;
  static constexpr double kLookaheadSeconds = 0.001;
  // The lowest tone whose period the hold spans: the bottom of hearing.
  static constexpr double kLowestHeldHz = 20.0;
  static constexpr double kHoldSeconds = 1.0 / kLowestHeldHz;
  // The release's time constant in dB near unity, and what each dB of
  // reduction adds to it.
  static constexpr double kReleaseSeconds = 0.03;
  static constexpr double kReleasePerDb = 0.015;

  explicit PeakLimiter(double sampleRate);

  // In place, `frames` frames of both channels.
  void process(double* left, double* right, std::size_t frames) noexcept;

  std::size_t lookaheadFrames() const noexcept { return lookahead_; }
  // How often the gain left unity to hold a peak down since the limiter was
  // made: one action per loud passage, however long, whichever channels it
  // is loud in.
  std::size_t actions() const noexcept { return actions_; }

 private:
  // One entry of a channel's running minimum: the gain `needed` by the
  // sample of number `frame`, and its natural logarithm.
  struct Need {
    double gain;
    double log_gain;
    std::uint64_t frame;
  };

  struct Channel {
    // The samples not yet out, a ring of lookahead_ frames, and the gain
    // each needs.
    std::vector<double> delayed;
    std::vector<double> delayed_needs;
    // The gains needed within the hold's window, as a ring of the ones that
    // can still become the lowest: oldest (and lowest) first, each later one
    // higher than the one before it. Samples needing none are left out.
    std::vector<Need> needs;
    std::size_t needs_first = 0;
    std::size_t needs_count = 0;
    // The held and released gain, as its logarithm: 0 at unity.
    double log_gain = 0.0;
    // The last average_ of those gains, a ring, their sum and how many of
    // them are below unity.
    std::vector<double> recent;
    double recent_sum = 0.0;
    std::size_t recent_below = 0;
    double gain = 1.0;

    bool idle() const noexcept { return needs_count == 0 && log_gain == 0.0 && recent_below == 0; }
  };

  // While neither channel is working and nothing in these frames reaches the
  // ceiling, the limiter only delays: that is done a run of frames at a
  // time, far cheaper than frame by frame.
  bool quiet(const double* left, const double* right, std::size_t frames) const noexcept;
  void delay(double* samples, std::vector<double>& ring, std::size_t frames) noexcept;
  void limit(double* left, double* right, std::size_t frames) noexcept;
  // One frame of one channel: takes `sample` in, returns the one going out.
  double step(Channel& channel, double sample) noexcept;
  void need(Channel& channel, double gain) noexcept;
  double release(double log_gain) const noexcept;

  std::size_t lookahead_;
  // Frames averaged: the look-ahead and the frame going out.
  std::size_t average_;
  // Frames a need stays in the window: the hold and the average.
  std::uint64_t window_;
  // The release's time constant in frames at unity, and per neper below it.
  double release_frames_;
  double release_frames_per_neper_;
  Channel left_;
  Channel right_;
  // The ring in order, while a run of frames is delayed.
  std::vector<double> ordered_;
  // The frame of `delayed` going out now, and of `recent` replaced now.
  std::size_t position_ = 0;
  std::size_t recent_position_ = 0;
  std::uint64_t frame_ = 0;
  std::size_t actions_ = 0;
};

}  // namespace dspsim
