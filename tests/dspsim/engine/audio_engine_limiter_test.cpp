/*
 * Runs seeded noise through AudioEngine with its limiter on, in both phase modes. One test boosts
 * a band until the limiter has to hold the peaks down. The other stays far below the ceiling and
 * compares the output with that of an engine without the limiter, shifted by the limiter's
 * lookahead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dspsim/engine/audio_engine.h"
#include "dspsim/engine/peak_limiter.h"
#include "tests/dspsim/engine/engine_probe.h"

namespace dspsim {
namespace {

using probe::Flat;
using probe::Stereo;

constexpr double kRate = 48000;
constexpr PhaseMode kModes[] = {PhaseMode::linear, PhaseMode::minimum};

// Pink noise (a sum of first-order low passes, -3 dB an octave) scaled to
// `peak`, different in each channel.
Stereo PinkNoise(std::size_t frames, double peak, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> white(0.0, 1.0);
  Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
  // One generator feeds both channels in turn, so the right one continues the sequence and differs
  // from the left.
  for (auto* channel : {&s.left, &s.right}) {
    double b0 = 0, b1 = 0, b2 = 0;
    std::vector<double> pink(frames);
    for (double& p : pink) {
      const double w = white(random);
      b0 = 0.99765 * b0 + w * 0.0990460;
      b1 = 0.96300 * b1 + w * 0.2965164;
      b2 = 0.57000 * b2 + w * 1.0526913;
      p = b0 + b1 + b2 + w * 0.1848;
    }
    // The projection only ranks the values; max returns the element with its sign, hence the abs
    // below. The frame count must not be 0, as max needs a non-empty range.
    const double largest = std::ranges::max(pink, {}, [](double v) { return std::abs(v); });
    const double scale = peak / std::abs(largest);
    for (std::size_t n = 0; n < frames; ++n) (*channel)[n] = static_cast<float>(pink[n] * scale);
  }
  return s;
}

TEST(AudioEngineLimiterTest, SixtyDecibelsOnOneBandNeverPassMinusPointOneDbfs) {
  const double ceiling = std::pow(10.0, -0.1 / 20.0);
  for (PhaseMode mode : kModes) {
    AudioEngine engine(kRate, mode, Limiter::on);
    auto bands = Flat(0.0);
    // Band 3 at +60 dB is a factor of 1000, against input peaks of about 0.234 and a ceiling of
    // about 0.989.
    bands[2] = 60.0;
    probe::setGains(engine, bands, bands);
    const Stereo in = PinkNoise(2 * 48000, std::pow(10.0, -12.6 / 20.0), 2);
    const Stereo out = probe::Run(engine, in, probe::BlockSizes(6));
    float loudest = 0.0f;
    for (const auto* channel : {&out.left, &out.right}) {
      for (float y : *channel) loudest = std::max(loudest, std::abs(y));
    }
    EXPECT_LE(loudest, ceiling);
    // It is limited, not silenced.
    EXPECT_GT(loudest, 0.9f);
    // With no sample clipped, it is the limiter that kept the peaks down.
    EXPECT_EQ(engine.clippedSamples(), 0u);
  }
}

TEST(AudioEngineLimiterTest, BelowTheCeilingTheEqualizersOutputPassesUnchanged) {
  for (PhaseMode mode : kModes) {
    AudioEngine limited(kRate, mode, Limiter::on), plain(kRate, mode);
    const std::size_t lookahead = PeakLimiter(kRate).lookaheadFrames();
    EXPECT_EQ(limited.latencyFrames(), plain.latencyFrames() + lookahead);
    const Stereo in = PinkNoise(48000, 0.1, 4);  // -20 dBFS
    const Stereo out = probe::Run(limited, in, probe::BlockSizes(7));
    const Stereo expected = probe::Run(plain, in, probe::BlockSizes(8));
    // Starts at the lookahead, because before it the unsigned index into the plain output would
    // wrap below zero.
    for (std::size_t n = lookahead; n < in.left.size(); ++n) {
      ASSERT_NEAR(out.left[n], expected.left[n - lookahead], 1e-6) << n;
      ASSERT_NEAR(out.right[n], expected.right[n - lookahead], 1e-6) << n;
    }
  }
}

}  // namespace
}  // namespace dspsim
