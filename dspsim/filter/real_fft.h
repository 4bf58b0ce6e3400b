#pragma once

#include <fftw3.h>

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

namespace dspsim {

// FFTW's transforms of real signals, and the one place in the process that
// makes FFTW plans. FFTW's planner is not thread-safe, and the library's 201
// measurement, the engine's design thread and the thread that builds its
// convolvers all need plans: every plan is made here, under one lock, once
// per size and planning, and kept until the process ends. Running a plan
// needs no lock, so the audio thread never takes it.

// How a plan is chosen. `measure` times the candidates: slow to make, fastest
// to run, for the transforms run for every block. `estimate` plans at once,
// for transforms run once per design or measurement.
enum class Planning { estimate, measure };

struct FftwDeleter {
  void operator()(void* p) const noexcept { fftw_free(p); }
};
using RealBuffer = std::unique_ptr<double[], FftwDeleter>;
using ComplexBuffer = std::unique_ptr<fftw_complex[], FftwDeleter>;

// Zeroed, with the alignment every plan was made for. Throw std::bad_alloc
// when memory runs out.
RealBuffer AllocateReal(std::size_t count);
ComplexBuffer AllocateComplex(std::size_t count);

// The forward (real to half-complex) and inverse transform of one size, run
// on any buffers from AllocateReal / AllocateComplex. Unscaled: the inverse
// of the forward gives size() times the signal.
class RealFftPlans {
 public:
  // The process's plans for `size` points (even, at least 2), made at the
  // first call. Throws std::bad_alloc when FFTW cannot plan.
  static const RealFftPlans& shared(std::size_t size, Planning planning);

  std::size_t size() const { return size_; }
  std::size_t binCount() const { return size_ / 2 + 1; }

  // size() samples to binCount() bins.
  void forward(double* samples, fftw_complex* bins) const noexcept {
    fftw_execute_dft_r2c(forward_, samples, bins);
  }
  // binCount() bins to size() samples; overwrites `bins`.
  void inverse(fftw_complex* bins, double* samples) const noexcept {
    fftw_execute_dft_c2r(inverse_, bins, samples);
  }

 private:
  friend class FftwPlanCache;
  RealFftPlans(std::size_t size, fftw_plan forward, fftw_plan inverse)
      : size_(size), forward_(forward), inverse_(inverse) {}

  std::size_t size_;
  fftw_plan forward_;
  fftw_plan inverse_;
};

// A transform of one size with buffers of its own, for callers that work on
// vectors: copies in, transforms, and lends out the result. Runs on one thread
// at a time (the library's one lock).
class RealFft {
 public:
  // `size`: even, at least 2.
  explicit RealFft(std::size_t size);

  std::size_t size() const { return plans_->size(); }

  // Bins 0..size/2 of `signal` zero-padded to size(); samples past size() are
  // left out. The view is valid until the next transform.
  std::span<const std::complex<double>> forward(std::span<const double> signal);
  // The real signal with bins 0..size/2 of `bins` (missing bins are 0),
  // divided by size(), so that inverse(forward(x)) gives x back. The view is
  // valid until the next transform.
  std::span<const double> inverse(std::span<const std::complex<double>> bins);

 private:
  const RealFftPlans* plans_;
  RealBuffer samples_;
  ComplexBuffer bins_;
};

}  // namespace dspsim
