/*
 * Drives PeakLimiter with synthetic stereo sound and checks its delay, ceiling, gain slope and
 * count of actions. Noise or the generators of a case make the input, Limit returns a processed
 * copy, and the tests set output frame n against input frame n - lookaheadFrames(). The limiter
 * carries its gain and delayed frames from one block to the next. A test that expects a gain of
 * one at the start therefore builds its own limiter, while the counting test relies on the order
 * of its passages.
 */
#include "dspsim/engine/peak_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace {

using dspsim::PeakLimiter;

constexpr double kRate = 48000;

struct Stereo {
  std::vector<double> left, right;
};

// Through the limiter in blocks of changing size.
Stereo Limit(PeakLimiter& limiter, Stereo sound) {
  // The sizes repeat in this order, so block borders fall at irregular places and the limiter has
  // to carry its delayed frames across them.
  const std::size_t sizes[] = {1, 64, 7, 480, 1024, 33};
  std::size_t done = 0;
  for (std::size_t i = 0; done < sound.left.size(); ++i) {
    // The last block is cut to what is left: 24000 frames are 14 rounds of 1609 frames, then 1,
    // 64, 7 and 480, and finally 922 instead of 1024.
    const std::size_t n = std::min(sizes[i % std::size(sizes)], sound.left.size() - done);
    // Processing is in place. The sound was taken by value, so the caller's input stays intact for
    // comparison.
    limiter.process(sound.left.data() + done, sound.right.data() + done, n);
    done += n;
  }
  return sound;
}

// A fixed seed gives the same samples on every run. Both channels draw in turn from one generator,
// left first, so they differ from each other.
Stereo Noise(std::size_t frames, double peak, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-peak, peak);
  Stereo s{std::vector<double>(frames), std::vector<double>(frames)};
  for (std::size_t n = 0; n < frames; ++n) s.left[n] = value(random), s.right[n] = value(random);
  return s;
}

TEST(PeakLimiterTest, LooksAheadAtMostTwoMilliseconds) {
  for (double rate : {8000.0, 44100.0, 48000.0, 96000.0, 384000.0}) {
    const PeakLimiter limiter(rate);
    EXPECT_GE(limiter.lookaheadFrames(), 1u) << rate;
    // At 8000 Hz the bound is 16 frames; at 44100 Hz it is 88.2, so a look-ahead rounded up to 89
    // would fail.
    EXPECT_LE(static_cast<double>(limiter.lookaheadFrames()), 0.002 * rate) << rate;
  }
}

TEST(PeakLimiterTest, BelowTheCeilingOnlyDelays) {
  PeakLimiter limiter(kRate);
  const std::size_t delay = limiter.lookaheadFrames();
  // Noise that touches just below the ceiling, in both channels.
  Stereo in = Noise(48000, 1.0, 3);
  for (auto* channel : {&in.left, &in.right}) {
    // A sample beyond the ceiling lands exactly on it, so a peak equal to the ceiling must also
    // leave the gain at one.
    for (double& x : *channel) x = std::clamp(x, -PeakLimiter::kCeiling, PeakLimiter::kCeiling);
  }
  const Stereo out = Limit(limiter, in);
  for (std::size_t n = 0; n < in.left.size(); ++n) {
    const double left = n < delay ? 0.0 : in.left[n - delay];
    const double right = n < delay ? 0.0 : in.right[n - delay];
    // Exact equality is intended: the first frames are pure silence, and a gain of exactly one
    // adds no rounding error.
    ASSERT_EQ(out.left[n], left) << n;
    ASSERT_EQ(out.right[n], right) << n;
  }
}

// Loud sounds of every kind: nothing beyond the ceiling, and the gain,
// shared by both channels, moves in steps no steeper than the look-ahead's
// straight line: no hard clipping.
TEST(PeakLimiterTest, LoudSoundNeverPassesTheCeilingAndIsNeverCutHard) {
  const std::size_t frames = 24000;
  const auto sine = [](double amplitude, double hz) {
    return
        [=](std::size_t n) { return amplitude * std::sin(2 * std::numbers::pi * hz * n / kRate); };
  };
  struct Case {
    const char* name;
    std::function<double(std::size_t)> left, right;
  };
  // The noise cases capture this by reference and index it by frame, so it must be declared before
  // the cases and outlive them.
  const Stereo noise = Noise(frames, 30.0, 9);
  const Case cases[] = {
      {"sine at +12 dB", sine(4.0, 1000), sine(4.0, 1000)},
      {"one channel at +60 dB", sine(1000.0, 100), [](std::size_t) { return 0.0; }},
      {"single-sample spikes", [](std::size_t n) { return n % 5000 == 17 ? 100.0 : 0.1; },
       [](std::size_t n) { return n % 7000 == 3 ? -50.0 : -0.1; }},
      {"a loud square", [](std::size_t n) { return (n / 300) % 2 ? 2.0 : -2.0; },
       [](std::size_t) { return 0.5; }},
      {"noise at +30 dB", [&](std::size_t n) { return noise.left[n]; },
       [&](std::size_t n) { return noise.right[n]; }},
      {"a burst after silence", [](std::size_t n) { return n > 12000 && n < 12010 ? 8.0 : 0.0; },
       [](std::size_t) { return 0.0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with a new limiter, which matches the previous gain of 1.0 assumed below.
    PeakLimiter limiter(kRate);
    const std::size_t delay = limiter.lookaheadFrames();
    Stereo in{std::vector<double>(frames), std::vector<double>(frames)};
    for (std::size_t n = 0; n < frames; ++n) in.left[n] = c.left(n), in.right[n] = c.right(n);
    const Stereo out = Limit(limiter, in);
    double previous_gain = 1.0;
    std::size_t previous = 0;
    for (std::size_t n = 0; n < frames; ++n) {
      ASSERT_LE(std::abs(out.left[n]), PeakLimiter::kCeiling) << n;
      ASSERT_LE(std::abs(out.right[n]), PeakLimiter::kCeiling) << n;
      if (n < delay) continue;
      // The gain is read from the louder channel, where the division loses least. On a tie the
      // left one is taken, which is as good because the gain is shared.
      const double x = std::abs(in.left[n - delay]) >= std::abs(in.right[n - delay])
                           ? in.left[n - delay]
                           : in.right[n - delay];
      const double y = x == in.left[n - delay] ? out.left[n] : out.right[n];
      // Near silence the quotient says nothing about the gain. A skipped frame leaves previous as
      // it was, so the next readable frame is allowed a step for each frame passed.
      if (std::abs(x) < 1e-3) continue;
      const double gain = y / x;
      ASSERT_GT(gain, 0.0) << n;
      ASSERT_LE(gain, 1.0 + 1e-12) << n;
      // Down no faster than a straight line over the look-ahead (the gain
      // may have moved on quiet frames, where it cannot be read).
      const double steps = static_cast<double>(n - previous);
      // With a look-ahead of 96 frames the gain may fall by 1/97 per frame, or by 11/97 after ten
      // skipped frames. Because previous starts at 0, the first readable frame is allowed nearly
      // the whole fall from one.
      ASSERT_GE(gain, previous_gain - steps / static_cast<double>(delay + 1) - 1e-12) << n;
      previous_gain = gain;
      previous = n;
    }
  }
}

TEST(PeakLimiterTest, QuietAgainAfterABurstItOnlyDelaysOnceMore) {
  PeakLimiter limiter(kRate);
  const std::size_t delay = limiter.lookaheadFrames();
  Stereo in = Noise(96000, 0.5, 5);
  // Only the left channel gets the burst, with samples up to 10.0.
  for (std::size_t n = 1000; n < 1100; ++n) in.left[n] *= 20.0;
  const Stereo out = Limit(limiter, in);
  EXPECT_LT(std::abs(out.left[1050 + delay]), PeakLimiter::kCeiling + 1e-12);
  // A second later (twenty release times) the gain is back at one.
  for (std::size_t n = 48000; n < in.left.size(); ++n) {
    // Equality without a tolerance requires the gain to arrive at one, not merely come close to
    // it.
    ASSERT_EQ(out.left[n], in.left[n - delay]) << n;
    ASSERT_EQ(out.right[n], in.right[n - delay]) << n;
  }
}

// One action per loud passage, however long; sound below the ceiling none.
TEST(PeakLimiterTest, CountsEachLoudPassageOnce) {
  // One limiter serves all the passages, because actions() adds up over its lifetime.
  PeakLimiter limiter(kRate);
  const auto passage = [](double peak, std::size_t frames) { return Noise(frames, peak, 7); };
  Limit(limiter, passage(0.9, 48000));
  EXPECT_EQ(limiter.actions(), 0u);
  Limit(limiter, passage(2.0, 24000));  // loud throughout half a second
  EXPECT_EQ(limiter.actions(), 1u);
  Limit(limiter, passage(0.5, 48000));  // the gain recovers
  Limit(limiter, passage(3.0, 10));
  Limit(limiter, passage(0.5, 48000));
  EXPECT_EQ(limiter.actions(), 2u);
}

}  // namespace
