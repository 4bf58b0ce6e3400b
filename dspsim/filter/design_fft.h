#pragma once

#include <complex>
#include <cstddef>
#include <memory>

namespace dspsim {

// The filter design's transforms of real signals, in double precision, for
// sizes that are powers of two. Made for the designs that need them and
// dropped with their designer, so that nothing of them stays in a process
// between designs: FFmpeg's complex transform at half the size, with the
// step to and from the real signal's spectrum done here, where the system
// has FFmpeg's library (the board); elsewhere FFTW's real plans, kept for
// the process.
class DesignFft {
 public:
  // `size`: a power of two, at least 2. Throws std::bad_alloc when the
  // library cannot make its transform.
  explicit DesignFft(std::size_t size);
  ~DesignFft();
  DesignFft(const DesignFft&) = delete;
  DesignFft& operator=(const DesignFft&) = delete;

  std::size_t size() const { return size_; }
  std::size_t binCount() const { return size_ / 2 + 1; }

  // size() samples to binCount() bins: X[k] = sum x[n] e^(-2 pi i k n / N).
  void forward(const double* samples, std::complex<double>* bins);
  // binCount() bins of a real signal to size() samples, unscaled: the
  // inverse of forward gives size() times the signal. The imaginary parts
  // of bins 0 and size() / 2 are taken as 0.
  void inverse(const std::complex<double>* bins, double* samples);

 private:
  struct Transforms;
  std::size_t size_;
  std::unique_ptr<Transforms> transforms_;
};

}  // namespace dspsim
