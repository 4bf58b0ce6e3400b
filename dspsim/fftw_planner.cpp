/*
 * Lends out FFTW plan pairs by reference and allocates the zeroed buffers they run on. A request
 * goes through one function-local cache, which looks up the size and planning mode under the
 * planner mutex and plans only on a miss. The lock is released before the caller gets the
 * reference, and the caller executes the plans on buffers of its own.
 */
#include "dspsim/fftw_planner.h"

#include <algorithm>
#include <map>
#include <new>
#include <utility>

namespace dspsim {

std::mutex& FftwPlannerMutex() {
  static std::mutex mutex;
  return mutex;
}

namespace {

class PlanCache {
 public:
  ~PlanCache() {
    const std::lock_guard lock(FftwPlannerMutex());
    for (auto& [key, plans] : plans_) {
      fftw_destroy_plan(plans.forward);
      fftw_destroy_plan(plans.inverse);
    }
  }

  const RealFftPlans& Get(std::size_t size, bool measured) {
    const std::lock_guard lock(FftwPlannerMutex());
    const auto key = std::make_pair(size, measured);
    if (const auto found = plans_.find(key); found != plans_.end()) return found->second;
    // Measuring runs the transforms on these buffers; plans are used later
    // only on other buffers of the same alignment.
    const RealBuffer samples(fftw_alloc_real(size));
    // Real input has a conjugate-symmetric spectrum, so half the bins plus one suffice: size 8
    // needs 5.
    const ComplexBuffer bins(fftw_alloc_complex(size / 2 + 1));
    if (!samples || !bins) throw std::bad_alloc();
    const unsigned flags = measured ? FFTW_MEASURE : FFTW_ESTIMATE;
    const int n = static_cast<int>(size);
    RealFftPlans plans{size, fftw_plan_dft_r2c_1d(n, samples.get(), bins.get(), flags),
                       fftw_plan_dft_c2r_1d(n, bins.get(), samples.get(), flags)};
    if (plans.forward == nullptr || plans.inverse == nullptr) throw std::bad_alloc();
    // Map nodes stay put when others are inserted, so references handed out earlier remain valid.
    return plans_.emplace(key, plans).first->second;
  }

 private:
  std::map<std::pair<std::size_t, bool>, RealFftPlans> plans_;
};

}  // namespace

const RealFftPlans& SharedRealFftPlans(std::size_t size, bool measured) {
  static PlanCache cache;
  return cache.Get(size, measured);
}

RealBuffer AllocateReal(std::size_t count) {
  // Asking for at least one element makes a null pointer mean a failed allocation, even for count
  // 0.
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

}  // namespace dspsim
