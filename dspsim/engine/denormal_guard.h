#pragma once

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace dspsim {

// While it lives, the calling thread's floating point flushes denormal results
// and inputs to zero, so a decaying filter state never falls onto the slow
// path of the processor. The previous mode comes back when it ends.
class DenormalGuard {
 public:
#if defined(__SSE__) || defined(_M_X64)
  DenormalGuard() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushAndTreatAsZero); }
  ~DenormalGuard() { _mm_setcsr(saved_); }

 private:
  // MXCSR bit 15 flushes denormal results, bit 6 reads denormal inputs as 0.
  static constexpr unsigned kFlushAndTreatAsZero = 0x8040;
  unsigned saved_;
#elif defined(__aarch64__)
  DenormalGuard() noexcept : saved_(__builtin_aarch64_get_fpcr64()) {
    __builtin_aarch64_set_fpcr64(saved_ | kFlushToZero);
  }
  ~DenormalGuard() { __builtin_aarch64_set_fpcr64(saved_); }

 private:
  // FPCR.FZ flushes both.
  static constexpr unsigned long long kFlushToZero = 1ull << 24;
  unsigned long long saved_;
#endif

 public:
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;
};

}  // namespace dspsim
