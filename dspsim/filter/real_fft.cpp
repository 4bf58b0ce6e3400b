/*
 * Keeps one process-wide cache of FFTW plan pairs and runs transforms on them through RealFft,
 * which owns a sample buffer and a bin buffer. RealFft's constructor fetches its plans from the
 * cache under the lock; forward and inverse then copy the input into one buffer, execute without
 * locking and return a view of the other. Both calls share the two buffers, so either one
 * invalidates views returned before it.
 */
#include "dspsim/filter/real_fft.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace dspsim {

// Every plan of the process, made and destroyed under one lock.
class FftwPlanCache {
 public:
  ~FftwPlanCache() {
    const std::lock_guard lock(mutex_);
    for (auto& [key, plans] : plans_) {
      fftw_destroy_plan(plans.forward_);
      fftw_destroy_plan(plans.inverse_);
    }
  }

  const RealFftPlans& get(std::size_t size, Planning planning) {
    // Held through lookup and planning, so two threads asking for the same new key cannot both
    // plan it.
    const std::lock_guard lock(mutex_);
    const auto key = std::make_pair(size, planning);
    if (const auto found = plans_.find(key); found != plans_.end()) return found->second;
    // Measuring runs the transforms on these buffers; plans are used later
    // only on other buffers of the same alignment.
    const RealBuffer samples = AllocateReal(size);
    const ComplexBuffer bins = AllocateComplex(size / 2 + 1);
    const unsigned flags = planning == Planning::measure ? FFTW_MEASURE : FFTW_ESTIMATE;
    const int n = static_cast<int>(size);
    fftw_plan forward = fftw_plan_dft_r2c_1d(n, samples.get(), bins.get(), flags);
    fftw_plan inverse = fftw_plan_dft_c2r_1d(n, bins.get(), samples.get(), flags);
    if (forward == nullptr || inverse == nullptr) {
      // Nothing owns the plans yet, so the one that succeeded must be destroyed before throwing.
      if (forward != nullptr) fftw_destroy_plan(forward);
      if (inverse != nullptr) fftw_destroy_plan(inverse);
      throw std::bad_alloc();
    }
    // Map nodes do not move, so the reference stays valid after the lock is released and as more
    // sizes are added.
    return plans_.emplace(key, RealFftPlans(size, forward, inverse)).first->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<std::size_t, Planning>, RealFftPlans> plans_;
};

const RealFftPlans& RealFftPlans::shared(std::size_t size, Planning planning) {
  static FftwPlanCache cache;
  return cache.get(size, planning);
}

RealBuffer AllocateReal(std::size_t count) {
  // A count of 0 still allocates one element, which keeps null a sign of failure.
  RealBuffer buffer(fftw_alloc_real(std::max<std::size_t>(count, 1)));
  if (!buffer) throw std::bad_alloc();
  std::fill_n(buffer.get(), count, 0.0);
  return buffer;
}

ComplexBuffer AllocateComplex(std::size_t count) {
  ComplexBuffer buffer(fftw_alloc_complex(std::max<std::size_t>(count, 1)));
  if (!buffer) throw std::bad_alloc();
  for (std::size_t i = 0; i < count; ++i) buffer[i][0] = buffer[i][1] = 0.0;
  return buffer;
}

RealFft::RealFft(std::size_t size)
    : plans_(&RealFftPlans::shared(size, Planning::estimate)),
      samples_(AllocateReal(size)),
      bins_(AllocateComplex(size / 2 + 1)) {}

std::span<const std::complex<double>> RealFft::forward(std::span<const double> signal) {
  const std::size_t size = plans_->size();
  const std::size_t used = std::min(signal.size(), size);
  std::copy_n(signal.begin(), used, samples_.get());
  // The buffer still holds samples of the previous transform; without this a shorter signal would
  // be followed by stale data instead of zeros.
  std::fill(samples_.get() + used, samples_.get() + size, 0.0);
  plans_->forward(samples_.get(), bins_.get());
  // fftw_complex is double[2], laid out as std::complex<double>.
  return {reinterpret_cast<const std::complex<double>*>(bins_.get()), plans_->binCount()};
}

std::span<const double> RealFft::inverse(std::span<const std::complex<double>> bins) {
  const std::size_t count = plans_->binCount();
  auto* target = reinterpret_cast<std::complex<double>*>(bins_.get());
  const std::size_t used = std::min(bins.size(), count);
  std::copy_n(bins.begin(), used, target);
  std::fill(target + used, target + count, std::complex<double>{});
  // The complex-to-real transform overwrites its input, which is our copy.
  plans_->inverse(bins_.get(), samples_.get());
  // FFTW leaves out the 1/size factor: eight ones give bin 0 a value of 8, and the inverse returns
  // 8s.
  const double scale = 1.0 / static_cast<double>(plans_->size());
  std::for_each(samples_.get(), samples_.get() + plans_->size(),
                [scale](double& v) { v *= scale; });
  return {samples_.get(), plans_->size()};
}

}  // namespace dspsim
