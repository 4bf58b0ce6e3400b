/*
 * Measured blocks gather in the quarter being filled; once it holds a quarter of a second of
 * frames it replaces the oldest in a ring of four, and the ring's peak and RMS go out as one
 * 64-bit word. The ring belongs to the thread that calls add. Other threads touch just that word
 * and the restart flag, so neither side waits.
 */
#include "dspsim/engine/level_meter.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "dspsim/engine/block_levels.h"

namespace dspsim {

void LevelMeter::add(std::span<const float> left, std::span<const float> right,
                     double rate) noexcept {
  const std::size_t frames = std::min(left.size(), right.size());
  add(LevelsOf(left.data(), right.data(), frames), frames, rate);
}

void LevelMeter::add(const BlockLevels& levels, std::size_t frames, double rate) noexcept {
  // The exchange takes a request once. next_ may stay where it is, since four empty quarters are
  // alike; the published levels stand until the next quarter is done.
  if (restart_.exchange(false, std::memory_order_relaxed)) {
    done_ = {};
    filling_ = {};
  }
  filling_.peak = std::max(filling_.peak, static_cast<float>(levels.peak));
  filling_.squares += levels.squares;
  filling_.frames += frames;
  // A quarter ends with the block that fills it: blocks are a few
  // milliseconds, so a quarter is at most that much longer.
  const auto quarter = static_cast<uint64_t>(std::max(1.0, rate / kQuarters));
  if (filling_.frames >= quarter) finishQuarter();
}

void LevelMeter::finishQuarter() noexcept {
  done_[next_] = filling_;
  next_ = (next_ + 1) % kQuarters;
  filling_ = {};
  float peak = 0.0f;
  double squares = 0.0;
  uint64_t frames = 0;
  for (const Quarter& quarter : done_) {
    peak = std::max(peak, quarter.peak);
    squares += quarter.squares;
    frames += quarter.frames;
  }
  // Each frame brought two squares, one a channel: 48000 frames at 1.0 in both give 96000 / 96000,
  // an RMS of 1.
  const auto rms =
      frames == 0 ? 0.0f
                  : static_cast<float>(std::sqrt(squares / (2.0 * static_cast<double>(frames))));
  published_.store(
      static_cast<uint64_t>(std::bit_cast<uint32_t>(peak)) << 32 | std::bit_cast<uint32_t>(rms),
      std::memory_order_relaxed);
}

LevelMeter::Levels LevelMeter::last() const noexcept {
  const uint64_t word = published_.load(std::memory_order_relaxed);
  return {std::bit_cast<float>(static_cast<uint32_t>(word >> 32)),
          std::bit_cast<float>(static_cast<uint32_t>(word))};
}

}  // namespace dspsim
