#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "dspsim/engine/audio_engine.h"
#include "dspsim/engine/output_preamp.h"
#include "tests/dspsim/engine/engine_probe.h"

namespace dspsim {
namespace {

using probe::BandCentreHz;
using probe::Db;
using probe::Flat;
using probe::Stereo;

constexpr double kRate = 48000;
constexpr OutputPreamp kAutomatic{OutputPreamp::Mode::automatic, 0.0};

std::array<BandGains, 2> GainsOfDb(const probe::BandDb& left, const probe::BandDb& right) {
  const auto words = probe::Words(left, right);
  GainBlock block{};
  std::ranges::transform(words, block.begin(), [](float w) { return std::bit_cast<uint32_t>(w); });
  return {ChannelGains(block, Channel::kLeft), ChannelGains(block, Channel::kRight)};
}

TEST(OutputPreampTest, TheLevelFollowsTheLoudestBandOfEitherChannel) {
  auto one_boost = Flat(0.0);
  one_boost[4] = 12.0;
  auto muted_and_boosted = Flat(probe::kMuted);
  muted_and_boosted[0] = 60.0;
  struct Case {
    const char* name;
    OutputPreamp preamp;
    probe::BandDb left, right;
    double db;
  };
  const Case cases[] = {
      {"off", {}, one_boost, one_boost, 0.0},
      {"fixed", {OutputPreamp::Mode::fixed, -6.0}, one_boost, one_boost, -6.0},
      {"fixed, never a boost", {OutputPreamp::Mode::fixed, 3.0}, Flat(0.0), Flat(0.0), 0.0},
      {"automatic, flat", kAutomatic, Flat(0.0), Flat(0.0), 0.0},
      {"automatic, cuts only", kAutomatic, Flat(-10.0), Flat(-10.0), 0.0},
      {"automatic, a boost on the right", kAutomatic, Flat(0.0), one_boost, -12.0},
      {"automatic, a boost on the left", kAutomatic, one_boost, Flat(-3.0), -12.0},
      {"automatic, muted bands around", kAutomatic, Flat(0.0), muted_and_boosted, -60.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(PreampDb(c.preamp, GainsOfDb(c.left, c.right)), c.db, 1e-5) << c.name;
  }
}

// White noise, Gaussian, `rms` in both channels (different in each).
Stereo Noise(std::size_t frames, double rms, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> white(0.0, rms);
  Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
  for (auto* channel : {&s.left, &s.right}) {
    for (float& x : *channel) x = static_cast<float>(std::clamp(white(random), -1.0, 1.0));
  }
  return s;
}

// +12 dB on one band pushes noise at -15 dBFS RMS over the ceiling now and
// then; the automatic preamp makes room for exactly that boost, so the
// limiter never acts, and the band stands as far above the others as asked.
TEST(AudioEnginePreampTest, AutomaticMakesRoomForTheBoostAndKeepsTheCurve) {
  auto bands = Flat(0.0);
  bands[2] = 12.0;
  const Stereo noise = Noise(4 * static_cast<std::size_t>(kRate), std::pow(10.0, -15.0 / 20), 5);
  std::vector<double> hz;
  for (int band = 1; band <= kBandsPerChannel; ++band) hz.push_back(BandCentreHz(band));

  AudioEngine plain(kRate, PhaseMode::linear, Limiter::on);
  probe::setGains(plain, bands, bands);
  probe::Run(plain, noise, probe::BlockSizes(2));
  EXPECT_GT(plain.limiterActions(), 0u);
  const probe::Response as_set = probe::Measure(plain, hz, 4.0);

  AudioEngine engine(kRate, PhaseMode::linear, Limiter::on);
  engine.setPreamp(kAutomatic);
  probe::setGains(engine, bands, bands);
  probe::Run(engine, noise, probe::BlockSizes(2));
  EXPECT_EQ(engine.limiterActions(), 0u);
  const probe::Response lowered = probe::Measure(engine, hz, 4.0);
  for (std::size_t band = 0; band < hz.size(); ++band) {
    SCOPED_TRACE(band + 1);
    for (const auto& [with, without] : {std::pair{lowered.left[band], as_set.left[band]},
                                        std::pair{lowered.right[band], as_set.right[band]}}) {
      // Every band lowered by the boost alone: the curve's shape is the same.
      EXPECT_NEAR(Db(with) - Db(without), -12.0, 1e-3);
      // The boosted band at unity, the others 12 dB below it.
      EXPECT_NEAR(Db(with), band == 2 ? 0.0 : -12.0, 0.05);
    }
  }
}

// The level moves with the crossfade, never in a step: a new cut, or a new
// curve the automatic preamp follows.
TEST(AudioEnginePreampTest, TheLevelChangesAlongTheCrossfade) {
  struct Case {
    const char* name;
    OutputPreamp before;
    double boost_after;
    OutputPreamp after;
    double level_after;
  };
  const Case cases[] = {
      {"a fixed cut", {}, 0.0, {OutputPreamp::Mode::fixed, -6.0}, std::pow(10.0, -6.0 / 20)},
      {"a boost followed", kAutomatic, 20.0, kAutomatic, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioEngine engine(kRate, PhaseMode::linear);
    engine.setPreamp(c.before);
    engine.waitUntilDesigned();
    // Steady sound in band 1, which the boost below leaves as it is.
    const Stereo dc{std::vector<float>(4096, 0.5f), std::vector<float>(4096, 0.5f)};
    probe::Run(engine, dc, probe::FixedBlocks{256});
    auto bands = Flat(0.0);
    bands[9] = c.boost_after;
    engine.setPreamp(c.after);
    probe::setGains(engine, bands, bands);
    const Stereo out = probe::Run(engine, dc, probe::FixedBlocks{64});
    const double from = 0.5, to = 0.5 * c.level_after;
    // Band 1 at unity is within 0.001 dB of it at DC.
    EXPECT_NEAR(out.left.front(), from, 1e-4);
    EXPECT_NEAR(out.left.back(), to, 1e-4);
    // No faster than the raised cosine over the crossfade goes.
    const double steepest =
        1.6 * (from - to) / static_cast<double>(engine.crossfadeFrames()) + 1e-5;
    for (std::size_t n = 1; n < out.left.size(); ++n) {
      ASSERT_LE(out.left[n], out.left[n - 1] + 1e-5) << n;
      ASSERT_LE(out.left[n - 1] - out.left[n], steepest) << n;
    }
  }
}

}  // namespace
}  // namespace dspsim
