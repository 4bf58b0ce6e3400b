#include "dspsim/engine/non_uniform_convolver.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "dspsim/engine/engine_taps.h"
#include "dspsim/engine/history_ring.h"
#include "dspsim/filter/filter_designer.h"
#include "tests/dspsim/engine/direct_form.h"

namespace dspsim {
namespace {

using probe::DirectForm;
using probe::Noise;
using probe::Tolerance;

// Calls of changing size, none of them dividing the partitions but by chance.
std::vector<double> RunInCalls(NonUniformConvolver& convolver, const std::vector<float>& x,
                               unsigned seed) {
  return probe::RunInCalls(convolver, x, seed, 3 * convolver.headPartition() + 5);
}

struct Shape {
  std::string name;
  std::size_t taps;
  ConvolutionLayout layout;
};

std::string Name(const testing::TestParamInfo<Shape>& info) { return info.param.name; }

class NonUniformConvolverTest : public testing::TestWithParam<Shape> {};

// From silence, and primed from the past mid-stream (every segment then
// starts with its delay line full).
TEST_P(NonUniformConvolverTest, MatchesTheDirectFormFromSilenceAndFromAPrime) {
  const auto& [name, tap_count, layout] = GetParam();
  const auto taps = Noise<double>(tap_count, 1);
  const auto x = Noise<float>(3 * tap_count + 4099, 2);
  const auto expected = DirectForm(x, taps);
  const double tolerance = Tolerance(taps);
  SharedTransforms transforms;
  {
    NonUniformConvolver convolver(taps, layout, transforms);
    const auto y = RunInCalls(convolver, x, 3);
    for (std::size_t n = 0; n < x.size(); ++n) ASSERT_NEAR(y[n], expected[n], tolerance) << n;
  }
  const std::size_t start = x.size() / 2 + 1;
  HistoryRing history(tap_count + kMaxPartition);
  history.append(x.data(), start);
  NonUniformConvolver convolver(taps, layout, transforms);
  ASSERT_LE(convolver.historyNeeded(), history.capacity());
  convolver.prime(history);
  const std::vector<float> rest(x.begin() + static_cast<std::ptrdiff_t>(start), x.end());
  const auto y = RunInCalls(convolver, rest, 4);
  for (std::size_t n = 0; n < rest.size(); ++n) {
    ASSERT_NEAR(y[n], expected[start + n], tolerance) << start + n;
  }
}

using S = ConvolutionSegment;
INSTANTIATE_TEST_SUITE_P(
    Layouts, NonUniformConvolverTest,
    testing::Values(Shape{"Engine48kHzHead128", 1761, LayoutFor(128, 1761)},
                    Shape{"Engine48kHzHead256", 1761, LayoutFor(256, 1761)},
                    Shape{"Engine96kHzHead128", 3521, LayoutFor(128, 3521)},
                    // Segments one after the other, the shortest not the first.
                    Shape{"ThreeSegments",
                          1761,
                          {128, 256, {S{512, 512, 1}, S{256, 256, 1}, S{1024, 1024, 1}}}},
                    // A filter that ends inside its last segment's first partition.
                    Shape{"ShortLastSegment", 600, {64, 128, {S{128, 128, 1}, S{256, 256, 2}}}}),
    Name);

using Curve = std::array<double, 16>;
constexpr double kMute = -1000.0;

double Gain(double db) { return db <= kMute ? 0.0 : std::pow(10.0, db / 20.0); }

// The gain at `cycles` per sample of `taps` run through the layout the
// engine takes for blocks of `block`, in blocks of that size: a tone, after
// the filter has settled, against its input over whole periods.
double MeasuredDb(const std::vector<double>& taps, std::size_t block, double cycles) {
  SharedTransforms transforms;
  NonUniformConvolver convolver(taps, LayoutFor(HeadPartitionFor(block, taps.size()), taps.size()),
                                transforms);
  // 8192 frames hold whole periods of every band centre at 48 kHz.
  const std::size_t settle = taps.size() + 2 * kMaxPartition;
  std::vector<float> x(settle + 8192);
  for (std::size_t n = 0; n < x.size(); ++n) {
    x[n] =
        static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * cycles * static_cast<double>(n)));
  }
  std::vector<double> y(x.size());
  for (std::size_t done = 0; done < x.size(); done += block) {
    convolver.process(x.data() + done, y.data() + done, std::min(block, x.size() - done));
  }
  std::complex<double> in, out;
  for (std::size_t n = settle; n < x.size(); ++n) {
    const auto turn = std::polar(1.0, -2 * std::numbers::pi * cycles * static_cast<double>(n));
    in += static_cast<double>(x[n]) * turn;
    out += y[n] * turn;
  }
  return 20 * std::log10(std::abs(out / in));
}

// 20 dB below the deepest a muted band must go (100 dB under -20 dB
// neighbours): rounding below it is never heard.
constexpr double kRoundingFloorDb = -140.0;

// What the taps do at `cycles` per sample, in double precision.
double DesignedDb(const std::vector<double>& taps, double cycles) {
  std::complex<double> sum;
  for (std::size_t n = 0; n < taps.size(); ++n) {
    sum += taps[n] * std::polar(1.0, -2 * std::numbers::pi * cycles * static_cast<double>(n));
  }
  return 20 * std::log10(std::abs(sum));
}

// The engine's filters at 48 kHz at the sliders' extremes, in linear and
// minimum phase, through the layout of every block size the board runs: each
// band centre keeps the design's gain within 0.05 dB, and a muted band stays
// as far below the louder of its neighbours as the design puts it (100 dB in
// linear phase; minimum phase designs it 61 dB down, and the steps to +60
// dB bands nearby lift it by about a decibel), the rounding never more than
// 12 dB above what its taps leave there (uniform partitions of 256 lift a
// band muted 112 dB down to 101 dB), down to kRoundingFloorDb.
TEST(NonUniformConvolverAccuracyTest, TheSlidersExtremesHoldAtEveryBlockSize) {
  const double rate = 48000.0;
  const std::array<Curve, 5> curves = {{
      // Muted between -20 dB neighbours, with +60 dB two bands away on one
      // side and on both.
      {-20, -20, -20, -20, -20, 60, -20, kMute, -20, -20, -20, -20, -20, -20, -20, -20},
      {-20, -20, -20, -20, -20, -20, -20, -20, -20, -20, -20, -20, 60, -20, kMute, -20},
      {-20, -20, -20, -20, -20, 60, -20, kMute, -20, 60, -20, -20, -20, -20, -20, -20},
      // Muted between +60 dB neighbours, between -20 dB ones and at the top.
      {kMute, 60, kMute, 60, 60, 60, 0, -20, -20, kMute, -20, -20, -20, -20, -20, kMute},
      {60, -20, 60, -20, 60, -20, 60, -20, -20, 60, -20, 60, -20, 60, -20, 60},
  }};
  FilterDesigner designer(rate, EngineTapCount(rate));
  for (const PhaseMode mode : {PhaseMode::linear, PhaseMode::minimum}) {
    const double mute_depth = mode == PhaseMode::linear ? 100.0 : 59.0;
    for (const Curve& curve : curves) {
      BandGains gains;
      for (std::size_t band = 0; band < gains.size(); ++band) gains[band] = Gain(curve[band]);
      const std::vector<double> taps = designer.design(gains, mode);
      for (std::size_t block : {64, 128, 256, 512, 1024, 2048}) {
        for (std::size_t band = 0; band < 16; ++band) {
          const double cycles = (750.0 * static_cast<double>(band + 1) - 375.0) / rate;
          const double db = MeasuredDb(taps, block, cycles);
          const std::string where = std::string(mode == PhaseMode::linear ? "linear" : "minimum") +
                                    ", band " + std::to_string(band + 1) + ", blocks of " +
                                    std::to_string(block);
          const double designed = DesignedDb(taps, cycles);
          if (curve[band] != kMute) {
            EXPECT_NEAR(db, designed, 0.05) << where;
            continue;
          }
          double loudest = kMute;
          if (band > 0) loudest = std::max(loudest, curve[band - 1]);
          if (band < 15) loudest = std::max(loudest, curve[band + 1]);
          EXPECT_LE(db, loudest - mute_depth) << where;
          EXPECT_LE(db, std::max(designed + 12.0, kRoundingFloorDb)) << where;
        }
      }
    }
  }
}

}  // namespace
}  // namespace dspsim
