#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <vector>

#include "dspsim/engine/audio_engine.h"
#include "dspsim/engine/level_match.h"
#include "dspsim/engine/output_preamp.h"
#include "tests/dspsim/engine/engine_probe.h"

namespace dspsim {
namespace {

using probe::Flat;
using probe::Stereo;

constexpr double kRate = 48000;
constexpr std::size_t kSecond = static_cast<std::size_t>(kRate);

Stereo Noise(std::size_t frames, double rms, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> white(0.0, rms);
  Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
  for (auto* channel : {&s.left, &s.right}) {
    for (float& x : *channel) x = static_cast<float>(std::clamp(white(random), -1.0, 1.0));
  }
  return s;
}

// The RMS level in dBFS of the last `frames` of both channels.
double TailDb(const Stereo& s, std::size_t frames) {
  double sum = 0.0;
  for (const auto* channel : {&s.left, &s.right}) {
    for (std::size_t i = channel->size() - frames; i < channel->size(); ++i) {
      sum += static_cast<double>((*channel)[i]) * (*channel)[i];
    }
  }
  return 10.0 * std::log10(sum / static_cast<double>(2 * frames));
}

// +6 dB on every band; then the bypass, plain or matched. The matched one
// plays the noise at the curve's level, the plain one 6 dB below it, and the
// limiter stays in the path either way.
TEST(AudioEngineMatchedTest, MatchedBypassPlaysAtTheCurvesLevel) {
  struct Case {
    const char* name;
    OutputPreamp bypass_preamp;
    double below_curve_db;
  };
  const Case cases[] = {
      {"plain", {}, 6.0},
      {"matched", {OutputPreamp::Mode::matched, 0.0}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioEngine engine(kRate, PhaseMode::linear, Limiter::on);
    probe::setGains(engine, Flat(6.0), Flat(6.0));
    const Stereo noise = Noise(5 * kSecond, 0.05, 3);
    // Blocks as short as a desktop's: the first ones out are still mostly the
    // filter's delay, which must not count for seconds.
    const Stereo curve = probe::Run(engine, noise, probe::FixedBlocks{256});
    const double curve_db = TailDb(curve, 2 * kSecond);
    // What the curve does to the noise's level, the whole of it heard.
    EXPECT_NEAR(engine.matchedDb(), curve_db - TailDb(noise, 5 * kSecond), 0.1);

    engine.setPreamp(c.bypass_preamp);
    probe::setGains(engine, Flat(0.0), Flat(0.0));
    const Stereo bypassed = probe::Run(engine, Noise(3 * kSecond, 0.05, 4), probe::BlockSizes(5));
    EXPECT_NEAR(TailDb(bypassed, 2 * kSecond), curve_db - c.below_curve_db, 0.5);
    EXPECT_EQ(engine.limiterActions(), 0u);
  }
}

// The level is the curve's, known before the bypass; the bypassed sound,
// which is the curve's no longer, leaves it as it was.
TEST(AudioEngineMatchedTest, TheMatchIsTheCurvesDifferenceAndStays) {
  AudioEngine engine(kRate, PhaseMode::minimum, Limiter::on);
  EXPECT_EQ(engine.matchedDb(), 0.0);
  probe::setGains(engine, Flat(-4.0), Flat(-4.0));
  probe::Run(engine, Noise(4 * kSecond, 0.1, 6), probe::FixedBlocks{256});
  EXPECT_NEAR(engine.matchedDb(), -4.0, 0.2);
  engine.setPreamp({OutputPreamp::Mode::matched, 0.0});
  probe::setGains(engine, Flat(0.0), Flat(0.0));
  probe::Run(engine, Noise(4 * kSecond, 0.1, 7), probe::FixedBlocks{256});
  EXPECT_NEAR(engine.matchedDb(), -4.0, 0.2);
}

// Blocks of a steady programme, then what each case adds after it.
TEST(LevelMatchTest, FollowsTheProgrammeOnly) {
  struct Case {
    const char* name;
    double in_power, out_power;  // of the blocks after the steady second
    double gain;
  };
  const Case cases[] = {
      // The filter's ringing after the programme stops is no programme.
      {"silence in keeps the match", 0.0, 1e-6, 2.0},
      {"a new curve is followed", 0.01, 0.0025, 0.5},
      {"a boost past the limit is held to it", 0.01, 1e4, std::pow(10.0, LevelMatch::kMaxDb / 20)},
      {"a cut past the limit is held to it", 1.0, 0.0, std::pow(10.0, -LevelMatch::kMaxDb / 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelMatch match;
    EXPECT_EQ(match.gain(), 1.0);
    for (int block = 0; block < 100; ++block) match.add(0.01, 0.04, 480, kRate);
    EXPECT_NEAR(match.gain(), 2.0, 1e-9);
    // Thirty seconds, ten time constants: the old programme is forgotten.
    for (int block = 0; block < 3000; ++block) match.add(c.in_power, c.out_power, 480, kRate);
    EXPECT_NEAR(match.gain(), c.gain, 1e-3 * c.gain);
  }
}

// The averages' time constant is in seconds, whatever the blocks: the same
// programme in blocks that change size, and in blocks of one size, is
// matched alike at every step.
TEST(LevelMatchTest, BlocksOfAnySizeAverageAlike) {
  struct Step {
    std::size_t frames;  // of each block in `changing`
    double in_power, out_power;
  };
  const Step steps[] = {
      {480, 0.01, 0.04}, {48, 0.01, 0.0025}, {4800, 0.04, 0.01}, {96, 0.01, 0.09}};
  LevelMatch changing, steady;
  for (const Step& step : steps) {
    // Half a second of it.
    for (std::size_t done = 0; done < kSecond / 2; done += step.frames) {
      changing.add(step.in_power, step.out_power, step.frames, kRate);
    }
    for (std::size_t done = 0; done < kSecond / 2; done += 2400) {
      steady.add(step.in_power, step.out_power, 2400, kRate);
    }
    EXPECT_NEAR(changing.gain(), steady.gain(), 1e-9) << step.frames << " frames a block";
  }
}

}  // namespace
}  // namespace dspsim
