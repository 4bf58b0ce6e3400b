#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace dspsim {

// The filter design's transforms of real signals, in double precision, for
// sizes that are powers of two. The twiddle factors of the first eighth of
// the circle are each computed from their own angle and the rest are exact
// reflections of them, so the error stays at a few units of the last place,
// as a planned library's.
class DesignFft {
 public:
  // `size`: a power of two, at least 2.
  explicit DesignFft(std::size_t size);

  std::size_t size() const { return size_; }
  std::size_t binCount() const { return size_ / 2 + 1; }

  // size() samples to binCount() bins: X[k] = sum x[n] e^(-2 pi i k n / N).
  void forward(const double* samples, std::complex<double>* bins);
  // binCount() bins of a real signal to size() samples, unscaled: the
  // inverse of forward gives size() times the signal. The imaginary parts
  // of bins 0 and size() / 2 are taken as 0.
  void inverse(const std::complex<double>* bins, double* samples);

 private:
  // In place, on half_ points: the forward transform, or with `inverse`
  // the conjugate one.
  void complexTransform(bool inverse);

  std::size_t size_;
  std::size_t half_;
  // e^(-2 pi i k / size_), k < size_ / 2 (at least one): the step between
  // the real signal and its samples taken in pairs takes k <= size_ / 4, the
  // butterflies every second one.
  std::vector<std::complex<double>> roots_;
  std::vector<std::complex<double>> work_;
};

}  // namespace dspsim
