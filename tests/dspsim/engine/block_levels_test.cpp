#include "dspsim/engine/block_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

namespace {

using dspsim::BlockLevels;
using dspsim::LevelsOf;
using dspsim::PeakOf;

// Sample by sample, as the meters and the engine summed before.
template <typename Sample>
BlockLevels Reference(const std::vector<Sample>& left, const std::vector<Sample>& right) {
  BlockLevels levels;
  for (std::size_t i = 0; i < left.size(); ++i) {
    for (const Sample s : {left[i], right[i]}) {
      if (!std::isfinite(s)) continue;
      levels.peak = std::max(levels.peak, static_cast<double>(std::fabs(s)));
      levels.squares += static_cast<double>(s) * static_cast<double>(s);
    }
  }
  return levels;
}

template <typename Sample>
struct Stereo {
  std::vector<Sample> left, right;
};

// Noise of both signs, with the loudest sample (negative) at `loudest` in
// the right channel and, where `spoilt`, an infinity, a NaN and a negative
// infinity louder than anything else.
template <typename Sample>
Stereo<Sample> Signal(std::size_t frames, std::size_t loudest, bool spoilt) {
  std::mt19937 random(static_cast<unsigned>(frames));
  std::uniform_real_distribution<double> value(-0.5, 0.5);
  Stereo<Sample> s{std::vector<Sample>(frames), std::vector<Sample>(frames)};
  for (std::size_t i = 0; i < frames; ++i) {
    s.left[i] = static_cast<Sample>(value(random));
    s.right[i] = static_cast<Sample>(value(random));
  }
  if (frames == 0) return s;
  s.right[loudest] = Sample{-0.75};
  if (spoilt) {
    s.left[0] = std::numeric_limits<Sample>::infinity();
    s.right[frames / 2] = std::numeric_limits<Sample>::quiet_NaN();
    s.left[frames - 1] = -std::numeric_limits<Sample>::infinity();
  }
  return s;
}

struct Case {
  std::size_t frames;
  std::size_t loudest;
  bool spoilt;
};

// Lengths around the vector widths, the loudest sample in the main part and
// in the last few samples, with and without samples that are no number.
const Case kCases[] = {{0, 0, false},       {1, 0, false},   {3, 2, false},   {7, 6, true},
                       {8, 3, false},       {33, 32, true},  {64, 10, false}, {1024, 1023, true},
                       {1027, 1025, false}, {4099, 17, true}};

template <typename Sample>
void ExpectLikeTheReference() {
  for (const Case& c : kCases) {
    const Stereo<Sample> s = Signal<Sample>(c.frames, c.loudest, c.spoilt);
    const BlockLevels expected = Reference(s.left, s.right);
    const BlockLevels levels = LevelsOf(s.left.data(), s.right.data(), c.frames);
    EXPECT_EQ(levels.peak, expected.peak) << c.frames << " frames";
    EXPECT_NEAR(levels.squares, expected.squares, 1e-13 * expected.squares) << c.frames;
    if (c.frames > 0) {
      EXPECT_EQ(levels.peak, 0.75) << c.frames;
    }
  }
}

TEST(BlockLevelsTest, FloatLevelsAreTheSampleBySampleOnes) { ExpectLikeTheReference<float>(); }

TEST(BlockLevelsTest, DoubleLevelsAreTheSampleBySampleOnes) { ExpectLikeTheReference<double>(); }

TEST(BlockLevelsTest, PeakOfNumbersIsTheLargestMagnitude) {
  for (const Case& c : kCases) {
    const Stereo<double> s = Signal<double>(c.frames, c.loudest, false);
    EXPECT_EQ(PeakOf(s.left.data(), s.right.data(), c.frames), Reference(s.left, s.right).peak)
        << c.frames << " frames";
  }
}

}  // namespace
