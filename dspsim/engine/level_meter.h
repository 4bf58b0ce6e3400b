#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "dspsim/engine/block_levels.h"

namespace dspsim {

// How loud a stereo signal was over the last second: its peak and its RMS,
// both channels together. The data thread adds each block as it passes;
// any other thread reads the levels, never waiting for it. The second is
// four quarters of the signal's own frames: each quarter done, the last
// four are published together through one atomic word, so a reader sees
// the peak and the RMS of the same second.
//
// add() allocates nothing, takes no lock and makes no system call.
class LevelMeter {
 public:
  struct Levels {
    float peak = 0.0f;  // linear: 1 is full scale
    float rms = 0.0f;
    bool operator==(const Levels&) const = default;
  };

  // Data thread: one block of both channels at `rate` frames a second.
  // Samples that are no number count as silence, as the engine plays them.
  void add(std::span<const float> left, std::span<const float> right, double rate) noexcept;
  // Data thread: a block of `frames` frames measured already (block_levels.h).
  void add(const BlockLevels& levels, std::size_t frames, double rate) noexcept;

  // Any thread: the levels of the last second measured (up to a quarter of
  // a second old); silence before a quarter is done.
  Levels last() const noexcept;

  // Any thread: the next block starts a second of its own, so that sound
  // after a pause is not measured with what played before it.
  void restart() noexcept { restart_.store(true, std::memory_order_relaxed); }

 private:
  static constexpr std::size_t kQuarters = 4;
  struct Quarter {
    float peak = 0.0f;
    double squares = 0.0;  // sum over both channels
    uint64_t frames = 0;
  };
  void finishQuarter() noexcept;

  // The data thread's own.
  std::array<Quarter, kQuarters> done_{};
  std::size_t next_ = 0;
  Quarter filling_;

  std::atomic<bool> restart_{false};
  // The published peak and RMS as two single-precision words.
  std::atomic<uint64_t> published_{0};
};

}  // namespace dspsim
