#include "dspsim/engine/partitioned_convolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "dspsim/engine/history_ring.h"

namespace dspsim {
namespace {

template <typename Sample>
std::vector<Sample> Noise(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<Sample> value(-1, 1);
  std::vector<Sample> samples(count);
  for (Sample& s : samples) s = value(random);
  return samples;
}

// y[n] = sum over k of h[k] x[n - k], the input silent before its start.
std::vector<double> DirectForm(const std::vector<float>& x, const std::vector<double>& h) {
  std::vector<double> y(x.size(), 0.0);
  for (std::size_t n = 0; n < x.size(); ++n) {
    for (std::size_t k = 0; k < h.size() && k <= n; ++k) y[n] += h[k] * x[n - k];
  }
  return y;
}

// The convolver computes in single precision: its error is a few roundings
// of the largest output the taps can make from samples within [-1, 1].
double Tolerance(const std::vector<double>& h) {
  return 1e-6 * std::accumulate(h.begin(), h.end(), 0.0,
                                [](double sum, double tap) { return sum + std::abs(tap); });
}

// Runs `x` through `convolver` in calls of changing size.
std::vector<float> RunInCalls(PartitionedConvolver& convolver, const std::vector<float>& x,
                              unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> size(1, 3 * convolver.partition());
  std::vector<float> y(x.size());
  for (std::size_t done = 0; done < x.size();) {
    const std::size_t count = std::min(size(random), x.size() - done);
    convolver.process(x.data() + done, y.data() + done, count);
    done += count;
  }
  return y;
}

struct Shape {
  std::size_t taps;
  std::size_t partition;
};

class PartitionedConvolverTest : public testing::TestWithParam<Shape> {};

TEST_P(PartitionedConvolverTest, MatchesTheDirectFormInCallsOfAnySize) {
  const auto [tap_count, partition] = GetParam();
  const auto taps = Noise<double>(tap_count, 1);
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
  HistoryRing history(tap_count + partition);
  history.append(x.data(), start);
  PartitionedConvolver convolver(taps, partition);
  ASSERT_LE(convolver.historyNeeded(), history.capacity());
  convolver.prime(history);
  const std::vector<float> rest(x.begin() + static_cast<std::ptrdiff_t>(start), x.end());
  const auto y = RunInCalls(convolver, rest, 6);
  const double tolerance = Tolerance(taps);
  for (std::size_t n = 0; n < rest.size(); ++n) {
    ASSERT_NEAR(y[n], expected[start + n], tolerance) << start + n;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PartitionedConvolverTest,
                         testing::Values(Shape{1, 16}, Shape{16, 16}, Shape{17, 16}, Shape{40, 4},
                                         Shape{1023, 64}, Shape{1023, 1024}, Shape{300, 2048}));

}  // namespace
}  // namespace dspsim
