/*
 * Plays 1 kHz tones and hand-made blocks into a level meter and compares the peak and RMS it
 * reports with values worked out by hand. The cases cover the one-second window, the quarter
 * second needed before a reading, samples that are no number, and a restart.
 */
#include "dspsim/engine/level_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using dspsim::LevelMeter;

constexpr double kRate = 48000.0;

// `seconds` of a tone of `amplitude` (left) and `right_amplitude` (right)
// through the meter in blocks of `block` frames.
void Play(LevelMeter& meter, double seconds, float amplitude, float right_amplitude,
          std::size_t block = 256) {
  const auto frames = static_cast<std::size_t>(seconds * kRate);
  std::vector<float> left(block), right(block);
  for (std::size_t at = 0; at < frames; at += block) {
    const std::size_t n = std::min(block, frames - at);
    for (std::size_t i = 0; i < n; ++i) {
      // At 48 samples a cycle, the twelfth lands on the crest, so the sampled peak equals the
      // amplitude. The phase begins at zero in each call.
      const double phase = 2.0 * std::numbers::pi * 1000.0 * static_cast<double>(at + i) / kRate;
      left[i] = amplitude * static_cast<float>(std::sin(phase));
      right[i] = right_amplitude * static_cast<float>(std::sin(phase));
    }
    // Only n frames count: in a shorter last block, the rest of the buffers is left over from the
    // block before.
    meter.add({left.data(), n}, {right.data(), n}, kRate);
  }
}

TEST(LevelMeterTest, PeakAndRmsOfTheLastSecond) {
  struct Case {
    const char* name;
    float left, right;
    float peak, rms;
  };
  // The peak is the louder channel's, while the RMS averages the squares of both: left alone at
  // full scale gives sqrt((0.5 + 0) / 2) = 0.5.
  const Case cases[] = {
      {"both channels at half scale", 0.5f, 0.5f, 0.5f, 0.5f / std::numbers::sqrt2_v<float>},
      {"left alone at full scale", 1.0f, 0.0f, 1.0f, 0.5f},
      {"right alone, quiet", 0.0f, 0.01f, 0.01f, 0.005f},
      {"silence", 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    LevelMeter meter;
    Play(meter, 1.0, c.left, c.right);
    const LevelMeter::Levels levels = meter.last();
    EXPECT_NEAR(levels.peak, c.peak, 1e-4) << c.name;
    EXPECT_NEAR(levels.rms, c.rms, 1e-3 * c.peak + 1e-6) << c.name;
  }
}

// What played more than a second ago no longer counts; blocks of any size.
TEST(LevelMeterTest, ForgetsWhatPlayedBeforeTheLastSecond) {
  LevelMeter meter;
  Play(meter, 2.0, 1.0f, 1.0f, 1024);
  // The extra 0.1 s pushes the loud tone wholly out of the window.
  Play(meter, 1.1, 0.1f, 0.1f, 100);
  EXPECT_NEAR(meter.last().peak, 0.1f, 1e-4);
  EXPECT_NEAR(meter.last().rms, 0.1f / std::numbers::sqrt2_v<float>, 1e-4);
}

TEST(LevelMeterTest, SilentUntilAQuarterSecondIsMeasured) {
  LevelMeter meter;
  Play(meter, 0.2, 1.0f, 1.0f);
  EXPECT_EQ(meter.last(), LevelMeter::Levels{});
  // 0.2 s and 0.1 s add up across calls to 0.3 s, past the quarter second.
  Play(meter, 0.1, 1.0f, 1.0f);
  EXPECT_NEAR(meter.last().peak, 1.0f, 1e-4);
}

TEST(LevelMeterTest, NoNumberCountsAsSilence) {
  LevelMeter meter;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // 12000 frames are exactly a quarter second. The left samples count as zeros in the mean, hence
  // 0.25 / sqrt(2); leaving them out would give 0.25.
  std::vector<float> left(12000, nan), right(12000, 0.25f);
  for (std::size_t i = 0; i < left.size(); i += 2) left[i] = inf;
  meter.add(left, right, kRate);
  EXPECT_FLOAT_EQ(meter.last().peak, 0.25f);
  EXPECT_NEAR(meter.last().rms, 0.25f / std::numbers::sqrt2_v<float>, 1e-6);
}

// Sound after a pause is measured alone, not with the second before it.
TEST(LevelMeterTest, ARestartForgetsTheSecondBefore) {
  LevelMeter meter;
  Play(meter, 1.0, 1.0f, 1.0f);
  meter.restart();
  // Long enough for a reading of its own; a leftover of the first tone would show as a peak of 1.
  Play(meter, 0.3, 0.2f, 0.2f);
  EXPECT_NEAR(meter.last().peak, 0.2f, 1e-4);
}

}  // namespace
