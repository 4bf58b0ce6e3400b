/*
 * Checks PartitionedConvolver in two ways. The parameterised tests feed it seeded noise for each
 * Shape and compare each output sample with a direct-form convolution, once from silence and once
 * primed from a HistoryRing in the middle of the stream. The accuracy test instead runs tones
 * through designed filters and compares the measured gain with the response of the taps
 * themselves. Each case builds its own convolver, so no state passes between them.
 */
#include "dspsim/engine/partitioned_convolver.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <random>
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
std::vector<double> RunInCalls(PartitionedConvolver& convolver, const std::vector<float>& x,
                               unsigned seed) {
  return probe::RunInCalls(convolver, x, seed, 3 * convolver.partition());
}

struct Shape {
  std::size_t taps;
  std::size_t partition;
};

class PartitionedConvolverTest : public testing::TestWithParam<Shape> {};

TEST_P(PartitionedConvolverTest, MatchesTheDirectFormInCallsOfAnySize) {
  const auto [tap_count, partition] = GetParam();
  const auto taps = Noise<double>(tap_count, 1);
  // Long enough for several partitions, and for every shape here the stream ends inside one: 17
  // taps with partitions of 16 give 68 + 48 + 5 = 121 samples, seven partitions and 9 over.
  const auto x = Noise<float>(4 * tap_count + 3 * partition + 5, 2);
  PartitionedConvolver convolver(taps, partition);
  const auto y = RunInCalls(convolver, x, 3);
  const auto expected = DirectForm(x, taps);
  const double tolerance = Tolerance(taps);
  for (std::size_t n = 0; n < x.size(); ++n) ASSERT_NEAR(y[n], expected[n], tolerance) << n;
}

TEST_P(PartitionedConvolverTest, PrimedFromThePastItContinuesTheStream) {
  const auto [tap_count, partition] = GetParam();
  const auto taps = Noise<double>(tap_count, 4);
  const auto x = Noise<float>(3 * tap_count + 2 * partition + 7, 5);
  const auto expected = DirectForm(x, taps);
  // Half the stream goes by before the convolver starts, mid-partition.
  const std::size_t start = x.size() / 2 + 1;
  // Smaller than what is appended: 17 taps with partitions of 16 ask for 33 samples while 46 go
  // in, so priming has to work from the latest samples alone.
  HistoryRing history(tap_count + partition);
  history.append(x.data(), start);
  PartitionedConvolver convolver(taps, partition);
  // Checked before prime(), which can only be given as much of the past as the ring holds.
  ASSERT_LE(convolver.historyNeeded(), history.capacity());
  convolver.prime(history);
  const std::vector<float> rest(x.begin() + static_cast<std::ptrdiff_t>(start), x.end());
  const auto y = RunInCalls(convolver, rest, 6);
  const double tolerance = Tolerance(taps);
  for (std::size_t n = 0; n < rest.size(); ++n) {
    // The reference ran over the whole stream, so its index is shifted by start; the first outputs
    // match only if the samples before start still count.
    ASSERT_NEAR(y[n], expected[start + n], tolerance) << start + n;
  }
}

// One tap, exactly one partition, one tap more than that, many short partitions, and filters
// shorter than their single partition.
INSTANTIATE_TEST_SUITE_P(Shapes, PartitionedConvolverTest,
                         testing::Values(Shape{1, 16}, Shape{16, 16}, Shape{17, 16}, Shape{40, 4},
                                         Shape{1023, 64}, Shape{1023, 1024}, Shape{300, 2048}));

// The engine's filters at 48 kHz, at every partition the engine may take: in
// single precision each band centre keeps the design's gain within 0.05 dB,
// with neighbours 80 dB apart and with +60 dB beside -20 dB.
TEST(PartitionedConvolverAccuracyTest, BandCentresKeepTheDesignsGainAtEveryPartition) {
  const double rate = 48000.0;
  const std::array<std::array<double, 16>, 2> curves = {{
      {0, -80, 0, 0, 20, -60, -60, 10, -20, 0, 50, -30, 0, 15, 5, -65},
      {60, -20, 60, -20, 60, -20, 60, -20, -20, 60, -20, 60, -20, 60, -20, 60},
  }};
  FilterDesigner designer(rate, EngineTapCount(rate));
  for (const auto& curve : curves) {
    BandGains gains;
    for (std::size_t band = 0; band < gains.size(); ++band) {
      gains[band] = std::pow(10.0, curve[band] / 20.0);
    }
    const std::vector<double> taps = designer.linearPhase(gains);
    // Goes on to the first size that holds the whole filter: with 1761 taps, 2048 still runs (1024
    // < 1761) but 4096 does not.
    for (std::size_t partition = kMinPartition; partition / 2 < taps.size(); partition *= 2) {
      for (std::size_t band = 1; band <= 16; ++band) {
        // Cycles per sample: band 1 gives 375 / 48000 = 1/128, so 8192 frames hold 64 periods.
        const double cycles = (750.0 * static_cast<double>(band) - 375.0) / rate;
        // 8192 frames hold whole periods of every band centre at 48 kHz.
        const std::size_t settle = taps.size();
        std::vector<float> x(settle + 8192);
        for (std::size_t n = 0; n < x.size(); ++n) {
          x[n] = static_cast<float>(
              1e-3 * std::sin(2 * std::numbers::pi * cycles * static_cast<double>(n)));
        }
        PartitionedConvolver convolver(taps, partition);
        std::vector<double> y(x.size());
        convolver.process(x.data(), y.data(), x.size());
        std::complex<double> in, out, designed;
        for (std::size_t n = 0; n < taps.size(); ++n) {
          // The reference is the response of the double-precision taps, not the curve, so the
          // design's own deviation from the curve is not counted here.
          designed +=
              taps[n] * std::polar(1.0, -2 * std::numbers::pi * cycles * static_cast<double>(n));
        }
        for (std::size_t n = settle; n < x.size(); ++n) {
          // Input and output are correlated with the same turning phasor over the same frames. The
          // filter's delay then changes only the angle of out / in, which std::abs drops, and
          // whole periods cancel the tone's mirror frequency.
          const auto turn =
              std::polar(1.0, -2 * std::numbers::pi * cycles * static_cast<double>(n));
          in += static_cast<double>(x[n]) * turn;
          out += static_cast<double>(y[n]) * turn;
        }
        const double db = 20 * std::log10(std::abs(out / in));
        EXPECT_NEAR(db, 20 * std::log10(std::abs(designed)), 0.05)
            << "band " << band << ", partition " << partition;
      }
    }
  }
}

}  // namespace
}  // namespace dspsim
