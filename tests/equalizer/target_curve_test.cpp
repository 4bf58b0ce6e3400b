// The curve between its points, its band means and how closely sixteen
// bands follow it, against values worked out by hand.
#include "equalizer/target_curve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using band::CurveFit;
using band::TargetCurve;

TEST(TargetCurve, StraightOnTheLogAxisAndFlatBeyondItsEnds) {
  const TargetCurve curve{{{100, 0}, {1000, 10}, {4000, 4}}};
  const struct {
    double hz, db;
  } cases[] = {{1, 0}, {100, 0}, {316.227766, 5}, {1000, 10}, {2000, 7}, {4000, 4}, {20000, 4}};
  for (const auto& c : cases) EXPECT_NEAR(curve.at(c.hz), c.db, 1e-9) << c.hz;
  EXPECT_EQ(TargetCurve{}.at(50), 0);
}

TEST(TargetCurve, BandMeanCountsEveryHertzAlike) {
  // 0 dB to 1 kHz, then up by 12 dB an octave for two octaves: over band 2,
  // 750..1500 Hz, the mean is 12 (1500 log2 1.5 - 500 / ln 2) / 750.
  const TargetCurve curve{{{1000, 0}, {4000, 24}}};
  const band::BandLevels means = band::bandMeans(curve);
  EXPECT_NEAR(means[0], 0, 1e-12);
  EXPECT_NEAR(means[1], 12 * (1500 * std::log2(1.5) - 500 / std::log(2.0)) / 750, 1e-9);
  EXPECT_NEAR(means[15], 24, 1e-12);
}

TEST(TargetCurve, SumsCurvesPointByPoint) {
  const TargetCurve sum = band::sumOf(TargetCurve{{{100, 2}, {400, 6}}}, TargetCurve{{{200, 1}}});
  ASSERT_EQ(sum.points.size(), 3u);
  EXPECT_NEAR(sum.at(100), 3, 1e-12);
  EXPECT_NEAR(sum.at(200), 5, 1e-12);
  EXPECT_NEAR(sum.at(1000), 7, 1e-12);
  EXPECT_NEAR(band::raisedBy(TargetCurve{}, -3).at(50), -3, 1e-12);
}

TEST(TargetCurve, FitOnTheLogAxisFrom20HzToTheTopOfBand16) {
  band::BandLevels zero{};
  band::BandLevels three{};
  three.fill(3);
  const struct {
    const char* what;
    TargetCurve curve;
    band::BandLevels gains;
    CurveFit fit;
  } cases[] = {
      {"followed exactly", TargetCurve{{{20, 3}}}, three, {0, 0, 0}},
      {"off by 0.4 dB everywhere", TargetCurve{{{20, 3.4}}}, three, {0.4, -0.4, 20}},
      // 6 dB at 20 Hz falling to 0 at 40 Hz, one of the 9.229 octaves up to
      // 12 kHz: mean square 36 x 1/3 / 9.229, RMS 1.140; 6 dB short at 20 Hz.
      {"a bass lift below band 1's reach",
       TargetCurve{{{20, 6}, {40, 0}}},
       zero,
       {std::sqrt(12 / std::log2(600.0)), -6, 20}},
      // Above 12 kHz the DSP measures nothing and the plot ends: a curve
      // that falls only there is not counted.
      {"a fall above 12 kHz", TargetCurve{{{12000, 0}, {20000, -10}}}, zero, {0, 0, 0}},
      {"a fall that starts in band 16",
       TargetCurve{{{6000, 0}, {12000, -10}}},
       zero,
       {std::sqrt(100 / 3.0 / std::log2(600.0)), 10, 12000}},
  };
  for (const auto& c : cases) {
    const CurveFit fit = band::fitOf(c.curve, c.gains);
    EXPECT_NEAR(fit.rmsDb, c.fit.rmsDb, 0.005) << c.what;
    EXPECT_NEAR(fit.largestDb, c.fit.largestDb, 1e-9) << c.what;
    EXPECT_NEAR(fit.largestHz, c.fit.largestHz, 1e-6) << c.what;
  }
}

TEST(TargetCurve, BandsHold750HzEach) {
  const struct {
    double hz;
    int band;
  } cases[] = {{0, 1},    {20, 1},     {750, 1},    {750.5, 2},
               {1500, 2}, {11999, 16}, {12000, 16}, {20000, 16}};
  for (const auto& c : cases) EXPECT_EQ(band::bandHolding(c.hz), c.band) << c.hz;
}

}  // namespace
