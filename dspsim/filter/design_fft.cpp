#include "dspsim/filter/design_fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace dspsim {

namespace {

// e^(-2 pi i k / n), k < n / 2, for n a power of two: the sines and cosines
// of the first eighth, the rest by reflections, which round nothing.
std::vector<std::complex<double>> Roots(std::size_t n) {
  std::vector<std::complex<double>> roots(std::max<std::size_t>(n / 2, 1));
  const std::size_t eighth = n / 8;
  const std::size_t quarter = n / 4;
  for (std::size_t k = 0; k <= eighth && k < roots.size(); ++k) {
    const double angle = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
    roots[k] = {std::cos(angle), -std::sin(angle)};
  }
  // Past the eighth: W^k = -i conj(W^(n/4 - k)).
  for (std::size_t k = eighth + 1; k <= quarter && k < roots.size(); ++k) {
    const std::complex<double> mirror = roots[quarter - k];
    roots[k] = {-mirror.imag(), -mirror.real()};
  }
  // Past the quarter: W^k = -i W^(k - n/4).
  for (std::size_t k = quarter + 1; k < roots.size(); ++k) {
    const std::complex<double> earlier = roots[k - quarter];
    roots[k] = {earlier.imag(), -earlier.real()};
  }
  return roots;
}

// a * b for finite numbers: std::complex's operator* guards against
// infinities at a library call per product, which no finite design meets.
std::complex<double> Times(std::complex<double> a, std::complex<double> b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

}  // namespace

DesignFft::DesignFft(std::size_t size)
    : size_(size), half_(size / 2), roots_(Roots(size)), work_(half_) {}

void DesignFft::complexTransform(bool inverse) {
  const std::size_t n = half_;
  if (n < 2) return;
  // Into bit-reversed order: j counts up with its bits reversed.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(work_[i], work_[j]);
  }
  // As Times, on the parts, with the conjugate factors of the inverse.
  const double sign = inverse ? -1.0 : 1.0;
  for (std::size_t length = 2; length <= n; length *= 2) {
    // e^(-2 pi i k / length) = W^(k * size_ / length), size_ = 2 n.
    const std::size_t step = 2 * n / length;
    const std::size_t halfLength = length / 2;
    for (std::size_t start = 0; start < n; start += length) {
      std::complex<double>* const low = work_.data() + start;
      std::complex<double>* const high = low + halfLength;
      for (std::size_t k = 0; k < halfLength; ++k) {
        const double wr = roots_[k * step].real();
        const double wi = sign * roots_[k * step].imag();
        const double hr = high[k].real();
        const double hi = high[k].imag();
        const double oddr = wr * hr - wi * hi;
        const double oddi = wr * hi + wi * hr;
        const double er = low[k].real();
        const double ei = low[k].imag();
        low[k] = {er + oddr, ei + oddi};
        high[k] = {er - oddr, ei - oddi};
      }
    }
  }
}

void DesignFft::forward(const double* samples, std::complex<double>* bins) {
  const std::size_t h = half_;
  // The samples in pairs as complex numbers: their transform Z holds the
  // even samples' transform E and the odd ones' O as Z = E + i O.
  for (std::size_t m = 0; m < h; ++m) work_[m] = {samples[2 * m], samples[2 * m + 1]};
  complexTransform(false);
  // X[k] = E[k] + W^k O[k], with E[k] = (Z[k] + conj Z[h - k]) / 2 and
  // O[k] = (Z[k] - conj Z[h - k]) / 2i; X[h - k] from the same pair.
  bins[0] = {work_[0].real() + work_[0].imag(), 0.0};
  bins[h] = {work_[0].real() - work_[0].imag(), 0.0};
  for (std::size_t k = 1; k <= h / 2; ++k) {
    const std::complex<double> z = work_[k];
    const std::complex<double> mirror = std::conj(work_[h - k]);
    const std::complex<double> even = 0.5 * (z + mirror);
    const std::complex<double> odd = Times({0.0, -0.5}, z - mirror);
    const std::complex<double> w = roots_[k];
    bins[k] = even + Times(w, odd);
    // W^(h - k) = -conj(W^k).
    bins[h - k] = std::conj(even) - Times(std::conj(w), std::conj(odd));
  }
}

void DesignFft::inverse(const std::complex<double>* bins, double* samples) {
  const std::size_t h = half_;
  // Back from X to Z = E + i O: E[k] = X[k] + conj X[h - k] and
  // O[k] = (X[k] - conj X[h - k]) conj W^k, each twice the forward's.
  work_[0] = {bins[0].real() + bins[h].real(), bins[0].real() - bins[h].real()};
  for (std::size_t k = 1; k <= h / 2; ++k) {
    const std::complex<double> x = bins[k];
    const std::complex<double> mirror = std::conj(bins[h - k]);
    const std::complex<double> even = x + mirror;
    const std::complex<double> odd = Times(x - mirror, std::conj(roots_[k]));
    work_[k] = even + Times({0.0, 1.0}, odd);
    if (k != h - k) work_[h - k] = std::conj(even) + Times({0.0, 1.0}, std::conj(odd));
  }
  complexTransform(true);
  for (std::size_t m = 0; m < h; ++m) {
    samples[2 * m] = work_[m].real();
    samples[2 * m + 1] = work_[m].imag();
  }
}

}  // namespace dspsim
