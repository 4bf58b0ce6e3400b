#pragma once

// What the engine's convolvers are held to: noise to convolve, the FIR in
// direct form in double precision, and the error single precision allows.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <random>
#include <vector>

namespace dspsim::probe {

template <typename Sample>
std::vector<Sample> Noise(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<Sample> value(-1, 1);
  std::vector<Sample> samples(count);
  for (Sample& s : samples) s = value(random);
  return samples;
}

// y[n] = sum over k of h[k] x[n - k], the input silent before its start.
inline std::vector<double> DirectForm(const std::vector<float>& x, const std::vector<double>& h) {
  std::vector<double> y(x.size(), 0.0);
  for (std::size_t n = 0; n < x.size(); ++n) {
    for (std::size_t k = 0; k < h.size() && k <= n; ++k) y[n] += h[k] * x[n - k];
  }
  return y;
}

// A convolution in single precision errs by a few roundings of the largest
// output the taps can make from samples within [-1, 1].
inline double Tolerance(const std::vector<double>& h) {
  return 1e-6 * std::accumulate(h.begin(), h.end(), 0.0,
                                [](double sum, double tap) { return sum + std::abs(tap); });
}

// Runs `x` through `convolver` in calls of random sizes from 1 to
// `largest_call`, few of them dividing its partitions.
template <typename Convolver>
std::vector<double> RunInCalls(Convolver& convolver, const std::vector<float>& x, unsigned seed,
                               std::size_t largest_call) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> size(1, largest_call);
  std::vector<double> y(x.size());
  for (std::size_t done = 0; done < x.size();) {
    const std::size_t count = std::min(size(random), x.size() - done);
    convolver.process(x.data() + done, y.data() + done, count);
    done += count;
  }
  return y;
}

}  // namespace dspsim::probe
