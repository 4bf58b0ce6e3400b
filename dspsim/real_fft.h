#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

namespace dspsim {

// A real-input FFT of one fixed size on FFTW. Its plans are made once, in the
// constructor, and reused by every transform. FFTW's planner is not
// thread-safe: plans are made and destroyed under FftwPlannerMutex, and a
// RealFft runs on one thread at a time (the library's one lock).
class RealFft {
 public:
  // `size`: even, at least 2.
  explicit RealFft(std::size_t size);
  ~RealFft();
  RealFft(RealFft&&) noexcept;
  RealFft& operator=(RealFft&&) noexcept;
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  std::size_t size() const { return size_; }

  // Bins 0..size/2 of `signal` zero-padded to size(); samples past size() are
  // left out. The view is valid until the next transform.
  std::span<const std::complex<double>> Forward(std::span<const double> signal);
  // The real signal with bins 0..size/2 of `bins` (missing bins are 0),
  // divided by size(), so that Inverse(Forward(x)) gives x back. The view is
  // valid until the next transform.
  std::span<const double> Inverse(std::span<const std::complex<double>> bins);

 private:
  struct Plans;
  std::size_t size_;
  std::unique_ptr<Plans> plans_;
};

}  // namespace dspsim
