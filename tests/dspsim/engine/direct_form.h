#pragma once

// What the engine's convolvers are held to: noise to convolve, the FIR in
// direct form in double precision, and the error single precision allows.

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

}  // namespace dspsim::probe
