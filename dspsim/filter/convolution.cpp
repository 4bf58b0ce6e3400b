/*
 * Convolves two signals by multiplying their spectra.
 */
#include "dspsim/filter/convolution.h"

#include <algorithm>
#include <complex>

namespace dspsim {

std::vector<double> Convolve(RealFft& fft, std::span<const double> x, std::span<const double> h) {
  if (x.empty() || h.empty()) return {};
  const auto x_bins = fft.forward(x);
  // Copied because the next forward call overwrites the buffer that x_bins views.
  std::vector<std::complex<double>> product(x_bins.begin(), x_bins.end());
  const auto h_bins = fft.forward(h);
  for (std::size_t i = 0; i < product.size(); ++i) product[i] *= h_bins[i];
  const auto y = fft.inverse(product);
  // For 100 and 29 samples this keeps 128 values and drops the padding after them.
  const std::size_t length = std::min(x.size() + h.size() - 1, y.size());
  return {y.begin(), y.begin() + static_cast<std::ptrdiff_t>(length)};
}

}  // namespace dspsim
