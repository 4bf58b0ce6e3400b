#include "dspsim/engine/peak_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <utility>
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

// Loud sounds of every kind: nothing beyond the ceiling, and each channel's
// gain moves in steps no steeper than the look-ahead's straight line: no
// hard clipping.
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
  const Stereo noise = Noise(frames, 30.0, 9);
  const std::size_t hold = static_cast<std::size_t>(PeakLimiter::kHoldSeconds * kRate);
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
      // Peaks just as the hold lets go of the one before, each louder.
      {"spikes a hold apart, rising",
       [=](std::size_t n) { return n % (hold + 1) == 0 ? 2.0 + n / 1000.0 : 0.2; },
       [=](std::size_t n) { return n % hold == 5 ? -1e6 : 0.0; }},
      {"a 20 Hz sine at +40 dB", sine(100.0, 20), sine(-100.0, 20)},
      {"samples far beyond any float", [](std::size_t n) { return n % 2 ? 1e300 : -1.0; },
       [](std::size_t n) { return n % 3 ? 1.0 : -1e300; }},
      // Each sample a little quieter than the one before: every need of the
      // hold's window stays a candidate.
      {"a slow fade from +40 dB", [](std::size_t n) { return 100.0 - n * 1e-3; },
       [](std::size_t n) { return -50.0 + n * 1e-3; }},
      {"loud and quiet in turns", [](std::size_t n) { return (n / 2400) % 2 ? 0.01 : 50.0; },
       sine(1.5, 5000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeakLimiter limiter(kRate);
    const std::size_t delay = limiter.lookaheadFrames();
    Stereo in{std::vector<double>(frames), std::vector<double>(frames)};
    for (std::size_t n = 0; n < frames; ++n) in.left[n] = c.left(n), in.right[n] = c.right(n);
    const Stereo out = Limit(limiter, in);
    for (const auto& [x, y] : {std::pair{&in.left, &out.left}, std::pair{&in.right, &out.right}}) {
      // At unity before the first frame out.
      double previous_gain = 1.0;
      std::ptrdiff_t previous = -1;
      for (std::size_t n = 0; n < frames; ++n) {
        ASSERT_LE(std::abs((*y)[n]), PeakLimiter::kCeiling) << n;
        if (n < delay) continue;
        const double sample = (*x)[n - delay];
        if (std::abs(sample) < 1e-3) continue;
        const double gain = (*y)[n] / sample;
        // Never turned over (beyond 250 dB down a gain may be silence).
        ASSERT_GE(gain, 0.0) << n;
        ASSERT_LE(gain, 1.0 + 1e-12) << n;
        // Down no faster than a straight line over the look-ahead (the gain
        // may have moved on quiet frames, where it cannot be read).
        const double steps = static_cast<double>(static_cast<std::ptrdiff_t>(n) - previous);
        ASSERT_GE(gain, previous_gain - steps / static_cast<double>(delay + 1) - 1e-12) << n;
        previous_gain = gain;
        previous = static_cast<std::ptrdiff_t>(n);
      }
    }
  }
}

// What a listener hears of the limiter on a steady tone driven over the
// ceiling: THD+N, the rest after the best fitting sine (found by a plain
// DFT over whole periods) against that sine, once the attack is past.
// Bounds far below what a limiter that ripples within a period makes (2.5 %
// at 100 Hz 6 dB over, 0.28 % at 1125 Hz).
double ThdPlusNoise(const std::vector<double>& y, std::size_t from, std::size_t count, double hz) {
  double c = 0.0, s = 0.0;
  for (std::size_t n = from; n < from + count; ++n) {
    const double phase = 2 * std::numbers::pi * hz * static_cast<double>(n) / kRate;
    c += y[n] * std::cos(phase);
    s += y[n] * std::sin(phase);
  }
  c *= 2.0 / static_cast<double>(count);
  s *= 2.0 / static_cast<double>(count);
  double rest = 0.0, fitted = 0.0;
  for (std::size_t n = from; n < from + count; ++n) {
    const double phase = 2 * std::numbers::pi * hz * static_cast<double>(n) / kRate;
    const double tone = c * std::cos(phase) + s * std::sin(phase);
    rest += (y[n] - tone) * (y[n] - tone);
    fitted += tone * tone;
  }
  return std::sqrt(rest / fitted);
}

TEST(PeakLimiterTest, ASteadyToneOverTheCeilingKeepsItsShape) {
  struct Case {
    double hz;
    double over_db;
    double most_thd_n;
  };
  const Case cases[] = {
      {100, 6, 1e-4},   {100, 12, 1e-4},  {1125, 6, 1e-4},
      {1125, 20, 1e-4}, {1125, 40, 1e-4}, {20, 20, 1e-4},  // the lowest tone the hold spans
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz, " << c.over_db << " dB over");
    const double amplitude = PeakLimiter::kCeiling * std::pow(10.0, c.over_db / 20);
    const std::size_t frames = 2 * static_cast<std::size_t>(kRate);
    Stereo in{std::vector<double>(frames), std::vector<double>(frames)};
    for (std::size_t n = 0; n < frames; ++n) {
      in.left[n] = in.right[n] =
          amplitude * std::sin(2 * std::numbers::pi * c.hz * static_cast<double>(n) / kRate);
    }
    PeakLimiter limiter(kRate);
    const Stereo out = Limit(limiter, in);
    // The second second: whole periods of every tone here.
    const auto second = static_cast<std::size_t>(kRate);
    const double thd_n = ThdPlusNoise(out.left, second, second, c.hz);
    EXPECT_LT(thd_n, c.most_thd_n);
    const double peak =
        *std::ranges::max_element(out.left, {}, [](double v) { return std::abs(v); });
    EXPECT_LE(std::abs(peak), PeakLimiter::kCeiling);
    // Held down to the ceiling, not far below it.
    EXPECT_GT(std::abs(peak), PeakLimiter::kCeiling * 0.999);
  }
}

// Not linked: a channel below the ceiling passes as it is, delayed, however
// loud the other one is.
TEST(PeakLimiterTest, ALoudLeftChannelLeavesTheRightOneUntouched) {
  PeakLimiter limiter(kRate);
  const std::size_t delay = limiter.lookaheadFrames();
  Stereo in = Noise(48000, 0.9, 11);
  for (std::size_t n = 0; n < in.left.size(); ++n) {
    in.left[n] = 200.0 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(n) / kRate);
  }
  const Stereo out = Limit(limiter, in);
  EXPECT_GT(limiter.actions(), 0u);
  for (std::size_t n = delay; n < in.right.size(); ++n) {
    ASSERT_EQ(out.right[n], in.right[n - delay]) << n;
  }
}

// From quiet sound, a single sample over the ceiling in one channel, either
// one, is held down: the check for a block the limiter need only delay
// looks at both.
TEST(PeakLimiterTest, ALoneLoudSampleInEitherChannelIsHeldDown) {
  for (const bool right : {false, true}) {
    PeakLimiter limiter(kRate);
    Stereo in = Noise(4800, 0.5, 5);
    (right ? in.right : in.left)[1000] = 2.0;
    const Stereo out = Limit(limiter, in);
    for (const std::vector<double>* channel : {&out.left, &out.right}) {
      const double peak = std::ranges::max(*channel, {}, [](double x) { return std::fabs(x); });
      EXPECT_LE(std::fabs(peak), PeakLimiter::kCeiling) << (right ? "right" : "left");
    }
    EXPECT_EQ(limiter.actions(), 1u) << (right ? "right" : "left");
  }
}

// After a loud burst the gain holds, then comes back without a ripple: it
// never falls again while nothing asks it to, and the deeper it went, the
// longer it takes.
TEST(PeakLimiterTest, TheReleaseIsSmoothAndSlowerTheDeeperItWent) {
  std::vector<double> recovery_seconds;
  for (double over_db : {6.0, 20.0, 40.0}) {
    SCOPED_TRACE(over_db);
    PeakLimiter limiter(kRate);
    const std::size_t delay = limiter.lookaheadFrames();
    const std::size_t frames = 3 * static_cast<std::size_t>(kRate);
    const double quiet = 0.01;
    Stereo in{std::vector<double>(frames, quiet), std::vector<double>(frames, quiet)};
    const double loud = PeakLimiter::kCeiling * std::pow(10.0, over_db / 20);
    for (std::size_t n = 1000; n < 1480; ++n) in.left[n] = loud;
    const Stereo out = Limit(limiter, in);
    const std::size_t hold = static_cast<std::size_t>(PeakLimiter::kHoldSeconds * kRate);
    // Held at the depth for the whole hold after the burst.
    const double depth = out.left[1479 + delay] / loud;
    for (std::size_t n = 1480 + delay; n < 1480 + delay + hold - delay - 2; ++n) {
      ASSERT_NEAR(out.left[n] / quiet, depth, 1e-12) << n;
    }
    double previous = depth;
    std::size_t back = 0;
    for (std::size_t n = 1480 + delay; n < frames; ++n) {
      const double gain = out.left[n] / quiet;
      ASSERT_GE(gain, previous) << n;
      if (back == 0 && gain > std::pow(10.0, -0.1 / 20)) back = n;
      previous = gain;
    }
    ASSERT_GT(back, 0u);
    recovery_seconds.push_back(static_cast<double>(back - 1480) / kRate);
  }
  EXPECT_LT(recovery_seconds[0], recovery_seconds[1]);
  EXPECT_LT(recovery_seconds[1], recovery_seconds[2]);
  // Slower the deeper, not merely longer: an exponential in dB of one time
  // constant would take 40 dB back in well under twice the time of 6.
  EXPECT_GT(recovery_seconds[2], 2.5 * recovery_seconds[0]);
  // Yet not stuck down: back within two seconds even from 40 dB.
  EXPECT_LT(recovery_seconds[2], 2.0);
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
