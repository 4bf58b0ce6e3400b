/*
 * Measures the gain AudioEngine really gives at chosen frequencies and compares it, in dB, with
 * the band gains it was set to. Each test builds a new engine for its rate and phase mode, sets
 * the left and right gains, measures both channels through the probe helpers and checks every
 * point asked for or the bands of interest. One suite runs demanding curves at 48000 and 24000 Hz;
 * the other runs the preset curve at 44100 and 96000 Hz.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "dspsim/engine/audio_engine.h"
#include "tests/dspsim/engine/engine_probe.h"

namespace dspsim {
namespace {

using probe::BandCentreHz;
using probe::BandDb;
using probe::Db;
using probe::Flat;
using probe::kMuted;

struct Case {
  double rate;
  PhaseMode mode;
};

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within a suite. The cast drops the decimal point and zeros that to_string would print for a
// double, giving for example 48000Linear.
std::string Name(const testing::TestParamInfo<Case>& info) {
  return std::to_string(static_cast<int>(info.param.rate)) +
         (info.param.mode == PhaseMode::linear ? "Linear" : "Minimum");
}

// Empty, but a type apart from EngineRateTest, so that each group of tests can be given its own
// list of rates.
class EngineAccuracyTest : public testing::TestWithParam<Case> {};

// Centres and edges of all bands: 375 Hz apart up to 12000 Hz.
std::vector<double> CentresAndEdges() {
  std::vector<double> hz;
  // Odd i gives a band's centre and even i its upper edge: 375 Hz is the middle of band 1, 750 Hz
  // its end, and i = 32 gives 12000 Hz.
  for (int i = 1; i <= 32; ++i) hz.push_back(375.0 * i);
  return hz;
}

TEST_P(EngineAccuracyTest, OneGainOnAllBandsHoldsUpToNearHalfTheRate) {
  const auto [rate, mode] = GetParam();
  for (double db : {0.0, -7.0, 9.0}) {
    AudioEngine engine(rate, mode);
    probe::setGains(engine, Flat(db), Flat(db));
    std::vector<double> hz = CentresAndEdges();
    // Band 16 goes on above 12000 Hz when the rate allows. At 48000 Hz the bound is 21600, which
    // adds 12375 to 21375 Hz; at 24000 Hz it is 10800, so nothing is added and the last point,
    // 12000 Hz, is half the rate itself.
    for (double f = 12375.0; f <= 0.9 * rate / 2; f += 375.0) hz.push_back(f);
    const auto response = probe::Measure(engine, hz, std::pow(10.0, db / 20));
    for (std::size_t i = 0; i < hz.size(); ++i) {
      const double tolerance = hz[i] <= 12000.0 ? 0.01 : 0.1;
      EXPECT_NEAR(Db(response.left[i]), db, tolerance) << hz[i] << " Hz left, " << db << " dB";
      EXPECT_NEAR(Db(response.right[i]), db, tolerance) << hz[i] << " Hz right, " << db << " dB";
    }
  }
}

TEST_P(EngineAccuracyTest, BandCentresKeepTheirGainsWithNeighbours80DbApart) {
  const auto [rate, mode] = GetParam();
  // Left: alternating +40 / -40 dB; right: a staircase with 80 dB steps and
  // gentler ones.
  BandDb left{}, right{};
  // The 80 dB steps lie between bands 1 and 2, 2 and 3, 5 and 6, and 11 and 12.
  const BandDb stairs = {0, -80, 0, 0, 20, -60, -60, 10, -20, 0, 50, -30, 0, 15, 5, -65};
  for (int band = 0; band < kBandsPerChannel; ++band) {
    left[band] = band % 2 == 0 ? 40.0 : -40.0;
    right[band] = stairs[band];
  }
  AudioEngine engine(rate, mode);
  probe::setGains(engine, left, right);
  std::vector<double> hz;
  // Only centres are asked for: between two centres the gain has to cross up to 80 dB, so no
  // single value is expected there.
  for (int band = 1; band <= kBandsPerChannel; ++band) hz.push_back(BandCentreHz(band));
  // The largest gain in either channel is 50 dB, a factor of about 316.2, which 316.3 just covers.
  const auto response = probe::MeasureEach(engine, hz, 316.3);
  for (int band = 0; band < kBandsPerChannel; ++band) {
    EXPECT_NEAR(Db(response.left[band]), left[band], 0.05) << "left band " << band + 1;
    EXPECT_NEAR(Db(response.right[band]), right[band], 0.05) << "right band " << band + 1;
  }
}

// A muted band is silent relative to its neighbours, whatever their level:
// between unity bands, and between bands at -40 dB.
TEST_P(EngineAccuracyTest, AMutedBandIsSilentBesideItsNeighbours) {
  const auto [rate, mode] = GetParam();
  for (double neighbours : {0.0, -40.0}) {
    BandDb left = Flat(neighbours), right = Flat(neighbours);
    left[7] = kMuted;    // band 8
    right[0] = kMuted;   // band 1, from 0 Hz
    right[15] = kMuted;  // band 16, up to half the rate
    AudioEngine engine(rate, mode);
    probe::setGains(engine, left, right);
    // The results come back in this order, so index 0 is band 1, index 1 band 8 and index 2 band
    // 16, unlike the band indices used for the gains above.
    const std::vector<double> hz = {BandCentreHz(1), BandCentreHz(8), BandCentreHz(16)};
    const auto response = probe::MeasureEach(engine, hz);
    // The limit moves with the neighbours, so turning everything down cannot pass for muting:
    // beside -40 dB bands it is -140 dB in linear phase and -100 dB in minimum phase.
    const double limit = neighbours + (mode == PhaseMode::linear ? -100.0 : -60.0);
    EXPECT_LE(Db(response.left[1]), limit) << "neighbours at " << neighbours << " dB";
    EXPECT_LE(Db(response.right[0]), limit) << "neighbours at " << neighbours << " dB";
    EXPECT_LE(Db(response.right[2]), limit) << "neighbours at " << neighbours << " dB";
    // Its neighbours keep their gain.
    EXPECT_NEAR(Db(response.left[0]), neighbours, 0.01);
    EXPECT_NEAR(Db(response.left[2]), neighbours, 0.01);
  }
}

// The farthest the sliders go: +60 dB and -20 dB side by side; muted bands
// between +60 dB neighbours, between -20 dB ones and at the top.
TEST_P(EngineAccuracyTest, TheSlidersExtremesHoldTheirGains) {
  const auto [rate, mode] = GetParam();
  // The alternation flips at bands 8 and 9, both at -20 dB, so that the lowest and the top band
  // are both at +60 dB.
  const BandDb left = {60, -20, 60, -20, 60, -20, 60, -20, -20, 60, -20, 60, -20, 60, -20, 60};
  const BandDb right = {kMuted, 60,     kMuted, 60,  60,  60,  0,   -20,
                        -20,    kMuted, -20,    -20, -20, -20, -20, kMuted};
  AudioEngine engine(rate, mode);
  probe::setGains(engine, left, right);
  std::vector<double> hz;
  for (int band = 1; band <= kBandsPerChannel; ++band) hz.push_back(BandCentreHz(band));
  const auto response = probe::MeasureEach(engine, hz, 1000.0);
  // A muted band against the louder of its neighbours. Minimum phase designs
  // it 61 dB below (kMinimumPhaseMuteDb); the steps to +60 dB bands nearby
  // lift it by about a decibel.
  const double mute_depth = mode == PhaseMode::linear ? 100.0 : 59.0;
  for (int band = 0; band < kBandsPerChannel; ++band) {
    EXPECT_NEAR(Db(response.left[band]), left[band], 0.05) << "left band " << band + 1;
    // kMuted serves as a marker here; the exact comparison holds because the value is copied from
    // the table without arithmetic.
    if (right[band] != kMuted) {
      EXPECT_NEAR(Db(response.right[band]), right[band], 0.05) << "right band " << band + 1;
      continue;
    }
    // Starting from kMuted lets any audible neighbour win. Each muted band in the table has at
    // least one; with none, the limit below would be derived from kMuted itself.
    double loudest = kMuted;
    for (int neighbour : {band - 1, band + 1}) {
      // Bands 1 and 16 have a neighbour on one side only.
      if (neighbour >= 0 && neighbour < kBandsPerChannel) {
        loudest = std::max(loudest, right[neighbour]);
      }
    }
    // Band 3, between +60 dB bands, may reach -40 dB in linear phase and +1 dB in minimum phase;
    // band 10, between -20 dB bands, -120 and -79 dB.
    EXPECT_LE(Db(response.right[band]), loudest - mute_depth) << "right band " << band + 1;
  }
}

// At 24000 Hz band 16 ends at half the rate; at 48000 Hz there is as much spectrum again above
// 12000 Hz.
INSTANTIATE_TEST_SUITE_P(Rates, EngineAccuracyTest,
                         testing::Values(Case{48000, PhaseMode::linear},
                                         Case{48000, PhaseMode::minimum},
                                         Case{24000, PhaseMode::linear},
                                         Case{24000, PhaseMode::minimum}),
                         Name);

// The preset curve at every rate the sound servers commonly use.
class EngineRateTest : public testing::TestWithParam<Case> {};

TEST_P(EngineRateTest, PresetCurveAtEveryRate) {
  const auto [rate, mode] = GetParam();
  BandDb curve{};
  for (int band = 0; band < kBandsPerChannel; ++band) curve[band] = kPresetCurveDb[band];
  AudioEngine engine(rate, mode);
  // The flat right channel shows that the left one's curve does not leak into it.
  probe::setGains(engine, curve, Flat(0.0));
  std::vector<double> hz;
  for (int band = 1; band <= kBandsPerChannel; ++band) hz.push_back(BandCentreHz(band));
  // The highest multiple of 375 Hz within 90% of half the rate: 19845 becomes 19500 Hz at 44100,
  // and 43200 becomes 43125 Hz at 96000. It must stay last, since it is read with back() and the
  // loop over the bands stops before it.
  hz.push_back(0.9 * rate / 2 - std::fmod(0.9 * rate / 2, 375.0));
  const auto response = probe::Measure(engine, hz, 2.0);
  for (int band = 0; band < kBandsPerChannel; ++band) {
    EXPECT_NEAR(Db(response.left[band]), curve[band], 0.01) << "band " << band + 1;
    EXPECT_NEAR(Db(response.right[band]), 0.0, 0.01) << "band " << band + 1;
  }
  // The point lies above 12000 Hz, so it gets the wider tolerance used there in the flat-gain
  // test.
  EXPECT_NEAR(Db(response.left.back()), curve[15], 0.1) << "band 16 up to half the rate";
}

INSTANTIATE_TEST_SUITE_P(Rates, EngineRateTest,
                         testing::Values(Case{44100, PhaseMode::linear},
                                         Case{44100, PhaseMode::minimum},
                                         Case{96000, PhaseMode::linear},
                                         Case{96000, PhaseMode::minimum}),
                         Name);

}  // namespace
}  // namespace dspsim
