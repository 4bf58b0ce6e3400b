/*
 * Tests when a new status of the audio path counts as a change. PathWatch sets each status passed
 * to update() against the one it holds, and the returned verdict and the generation in state()
 * must agree. Peaks matter only by their 6 dB step, so small swings do not count.
 */
#include "dspsim/board/path_watch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using dspsim::board::PathStatus;
using dspsim::board::PathWatch;

// Amplitudes, not powers: 20 dB is a factor of ten, so -20 dB gives 0.1.
float Db(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

PathStatus Playing() {
  PathStatus s;
  s.sound_server = true;
  s.output = "alsa_output.speakers";
  s.output_description = "Speakers";
  s.wanted_description = "Speakers";
  s.streams = 1;
  s.cycles = true;
  s.peak_in = Db(-20.0);
  s.rms_in = Db(-30.0);
  // -23 dB lies in step 12, which spans -24 to -18 dB. The cases below rely on that: -18.5 dB
  // stays inside it, -13 dB reaches step 13.
  s.peak_out = Db(-23.0);
  s.rms_out = Db(-29.0);
  return s;
}

TEST(PathWatchTest, LevelStepsAreSixDbAboveSilence) {
  struct Case {
    float peak;
    int step;
  };
  // Pairs on either side of -90 and -84 dB pin the edges without landing on them, where float
  // rounding could decide. 1.0 is exactly 0 dB and opens step 16.
  const Case cases[] = {
      {0.0f, 0},      {-1.0f, 0},     {Db(-95.0), 0}, {Db(-89.9), 1},
      {Db(-84.1), 1}, {Db(-83.9), 2}, {Db(-0.1), 15}, {1.0f, 16},
  };
  for (const Case& c : cases) EXPECT_EQ(PathWatch::LevelStep(c.peak), c.step) << c.peak;
  EXPECT_EQ(PathWatch::LevelStep(std::nanf("")), 0);
}

TEST(PathWatchTest, WhatCountsAsAChange) {
  struct Case {
    const char* name;
    std::function<void(PathStatus&)> change;
    bool counts;
  };
  const Case cases[] = {
      {"nothing", [](PathStatus&) {}, false},
      {"the sound server gone", [](PathStatus& s) { s.sound_server = false; }, true},
      {"another output linked", [](PathStatus& s) { s.output = "bluez_output.headset"; }, true},
      {"the output renamed", [](PathStatus& s) { s.output_description = "Desk"; }, true},
      {"no output linked", [](PathStatus& s) { s.output.clear(); }, true},
      {"another output wanted", [](PathStatus& s) { s.wanted_description = "Desk"; }, true},
      {"a stream more", [](PathStatus& s) { s.streams = 2; }, true},
      {"no blocks", [](PathStatus& s) { s.cycles = false; }, true},
      {"bypassed", [](PathStatus& s) { s.bypass = true; }, true},
      {"minimum phase", [](PathStatus& s) { s.minimum_phase = true; }, true},
      {"limiting", [](PathStatus& s) { s.limiting = true; }, true},
      {"out 4.5 dB louder, within its step", [](PathStatus& s) { s.peak_out = Db(-18.5); }, false},
      {"out louder by a step", [](PathStatus& s) { s.peak_out = Db(-13.0); }, true},
      {"in softer by a step", [](PathStatus& s) { s.peak_in = Db(-26.5); }, true},
      {"out silent", [](PathStatus& s) { s.peak_out = 0.0f; }, true},
      {"the RMS alone", [](PathStatus& s) { s.rms_out = Db(-10.0); }, false},
      {"the generation asked for", [](PathStatus& s) { s.generation = 77; }, false},
  };
  for (const Case& c : cases) {
    // A fresh watch for each case, so that no change carries over; its first update only lays down
    // the baseline.
    PathWatch watch;
    EXPECT_TRUE(watch.update(Playing()));
    const uint32_t before = watch.state().generation;
    PathStatus next = Playing();
    c.change(next);
    EXPECT_EQ(watch.update(next), c.counts) << c.name;
    // For the case that sets 77, this also shows that the watch keeps its own generation rather
    // than taking the caller's.
    EXPECT_EQ(watch.state().generation != before, c.counts) << c.name;
    // The newest state is kept either way, levels and all.
    EXPECT_EQ(watch.state().rms_out, next.rms_out) << c.name;
  }
}

// While no blocks reach the board, its levels are those of the second before
// it stopped: they change nothing.
TEST(PathWatchTest, LevelsWithoutBlocksAreNoChange) {
  PathWatch watch;
  PathStatus stopped = Playing();
  stopped.cycles = false;
  watch.update(stopped);
  // From -23 to 0 dB is step 12 to 16, which would count if cycles were true.
  stopped.peak_out = 1.0f;
  EXPECT_FALSE(watch.update(stopped));
}

TEST(PathWatchTest, GenerationsAreNeverZero) {
  PathWatch watch;
  EXPECT_NE(watch.state().generation, 0u);
  // The first update counts even when the status is all defaults.
  EXPECT_TRUE(watch.update(PathStatus{}));
  EXPECT_NE(watch.state().generation, 0u);
}

}  // namespace
