/*
 * Runs forward and inverse real transforms of one size through two FFTW plans that share a sample
 * buffer and a bin buffer. Each transform copies its input into one buffer, executes its plan and
 * returns a view of the other. The next transform in either direction therefore overwrites the
 * view handed out before.
 */
#include "dspsim/real_fft.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <new>

#include "dspsim/fftw_planner.h"

namespace dspsim {

struct RealFft::Plans {
  explicit Plans(std::size_t size)
      : samples(fftw_alloc_real(size)), bins(fftw_alloc_complex(size / 2 + 1)) {
    if (samples == nullptr || bins == nullptr) {
      // The destructor does not run when the constructor throws, so the buffer that was allocated
      // is released here. Free takes the planner lock itself, hence the call before the lock
      // below; the plans are still null and are skipped.
      Free();
      throw std::bad_alloc();
    }
    // FFTW_ESTIMATE plans without touching the buffers and in little time.
    // The audio engine plans on its own thread in the same process.
    const std::lock_guard lock(FftwPlannerMutex());
    const int n = static_cast<int>(size);
    forward = fftw_plan_dft_r2c_1d(n, samples, bins, FFTW_ESTIMATE);
    inverse = fftw_plan_dft_c2r_1d(n, bins, samples, FFTW_ESTIMATE);
  }
  ~Plans() { Free(); }
  Plans(const Plans&) = delete;
  Plans& operator=(const Plans&) = delete;

  void Free() {
    const std::lock_guard lock(FftwPlannerMutex());
    if (forward != nullptr) fftw_destroy_plan(forward);
    if (inverse != nullptr) fftw_destroy_plan(inverse);
    fftw_free(samples);
    fftw_free(bins);
  }

  double* samples;
  fftw_complex* bins;
  fftw_plan forward = nullptr;
  fftw_plan inverse = nullptr;
};

RealFft::RealFft(std::size_t size) : size_(size), plans_(std::make_unique<Plans>(size)) {}
// Defaulted here and not in the header, because unique_ptr needs the complete Plans to delete it.
RealFft::~RealFft() = default;
// The moved-from object is left without plans and must not transform again until it is assigned a
// new value.
RealFft::RealFft(RealFft&&) noexcept = default;
RealFft& RealFft::operator=(RealFft&&) noexcept = default;

std::span<const std::complex<double>> RealFft::Forward(std::span<const double> signal) {
  const std::size_t used = std::min(signal.size(), size_);
  std::copy_n(signal.begin(), used, plans_->samples);
  std::fill(plans_->samples + used, plans_->samples + size_, 0.0);
  fftw_execute(plans_->forward);
  // fftw_complex is double[2], laid out as std::complex<double>.
  return {reinterpret_cast<const std::complex<double>*>(plans_->bins), size_ / 2 + 1};
}

std::span<const double> RealFft::Inverse(std::span<const std::complex<double>> bins) {
  const std::size_t count = size_ / 2 + 1;
  auto* target = reinterpret_cast<std::complex<double>*>(plans_->bins);
  const std::size_t used = std::min(bins.size(), count);
  std::copy_n(bins.begin(), used, target);
  std::fill(target + used, target + count, std::complex<double>{});
  // The complex-to-real transform overwrites its input, which is our copy.
  fftw_execute(plans_->inverse);
  // FFTW scales neither direction, so a round trip multiplies by the size: with size 8, a sample
  // of 1.0 comes back as 8.0 and is brought down to 1.0 here.
  const double scale = 1.0 / static_cast<double>(size_);
  std::for_each(plans_->samples, plans_->samples + size_, [scale](double& v) { v *= scale; });
  return {plans_->samples, size_};
}

}  // namespace dspsim
