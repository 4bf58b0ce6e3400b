/*
 * Multiplies complex spectra bin by bin, with real and imaginary parts in separate arrays, either
 * overwriting a sum, adding to it, or writing base plus product to it. Each operation has one loop
 * body, inlined into a baseline kernel and, on x86-64 with GCC or Clang, into a second kernel
 * built for AVX2 and FMA. A table of function pointers, filled during static initialisation, holds
 * the chosen set, and the public functions forward through it. They must therefore not be called
 * from another file's static initialiser, which may run before the table is filled.
 */
#include "dspsim/engine/bin_products.h"

namespace dspsim {

namespace {

// The loops, written once; each kernel below is compiled for its own
// instruction set, with the loop inlined and vectorised for it.
__attribute__((always_inline)) inline void MultiplyAddLoop(
    float* __restrict sum_re, float* __restrict sum_im, const float* __restrict x_re,
    const float* __restrict x_im, const float* __restrict h_re, const float* __restrict h_im,
    std::size_t count) noexcept {
  for (std::size_t j = 0; j < count; ++j) {
    // Complex product: x = 1+2i and h = 3+4i add 1*3 - 2*4 = -5 here and 1*4 + 2*3 = 10 to the
    // imaginary sum. The sum must already hold valid values.
    sum_re[j] += x_re[j] * h_re[j] - x_im[j] * h_im[j];
    sum_im[j] += x_re[j] * h_im[j] + x_im[j] * h_re[j];
  }
}

__attribute__((always_inline)) inline void MultiplyLoop(
    float* __restrict sum_re, float* __restrict sum_im, const float* __restrict x_re,
    const float* __restrict x_im, const float* __restrict h_re, const float* __restrict h_im,
    std::size_t count) noexcept {
  for (std::size_t j = 0; j < count; ++j) {
    // Plain assignment, so the sum's old contents don't matter and it needs no clearing. The real
    // part is stored before the imaginary part reads x_re and h_re, so the output must not share
    // their memory.
    sum_re[j] = x_re[j] * h_re[j] - x_im[j] * h_im[j];
    sum_im[j] = x_re[j] * h_im[j] + x_im[j] * h_re[j];
  }
}

__attribute__((always_inline)) inline void MultiplyAddToLoop(
    float* __restrict sum_re, float* __restrict sum_im, const float* __restrict base_re,
    const float* __restrict base_im, const float* __restrict x_re, const float* __restrict x_im,
    const float* __restrict h_re, const float* __restrict h_im, std::size_t count) noexcept {
  for (std::size_t j = 0; j < count; ++j) {
    // Evaluated left to right, the first product joins base before the second is subtracted,
    // whereas MultiplyAddLoop forms the whole product first. The two can differ in the last bits.
    sum_re[j] = base_re[j] + x_re[j] * h_re[j] - x_im[j] * h_im[j];
    sum_im[j] = base_im[j] + x_re[j] * h_im[j] + x_im[j] * h_re[j];
  }
}

void MultiplyBaseline(float* sum_re, float* sum_im, const float* x_re, const float* x_im,
                      const float* h_re, const float* h_im, std::size_t count) noexcept {
  MultiplyLoop(sum_re, sum_im, x_re, x_im, h_re, h_im, count);
}

void MultiplyAddBaseline(float* sum_re, float* sum_im, const float* x_re, const float* x_im,
                         const float* h_re, const float* h_im, std::size_t count) noexcept {
  MultiplyAddLoop(sum_re, sum_im, x_re, x_im, h_re, h_im, count);
}

void MultiplyAddToBaseline(float* sum_re, float* sum_im, const float* base_re, const float* base_im,
                           const float* x_re, const float* x_im, const float* h_re,
                           const float* h_im, std::size_t count) noexcept {
  MultiplyAddToLoop(sum_re, sum_im, base_re, base_im, x_re, x_im, h_re, h_im, count);
}

using MultiplyAddKernel = decltype(&MultiplyAddBaseline);
using MultiplyAddToKernel = decltype(&MultiplyAddToBaseline);

// multiply and multiply_add have the same pointer type, so swapping them in an initialiser list
// still compiles; the lists in ChooseKernels must keep this order.
struct Kernels {
  MultiplyAddKernel multiply;
  MultiplyAddKernel multiply_add;
  MultiplyAddToKernel multiply_add_to;
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// May run only after ChooseKernels has found both AVX2 and FMA; elsewhere its instructions can be
// illegal. Fused multiply-adds round once, so results may differ slightly from the baseline
// kernel's.
__attribute__((target("avx2,fma"))) void MultiplyWide(float* sum_re, float* sum_im,
                                                      const float* x_re, const float* x_im,
                                                      const float* h_re, const float* h_im,
                                                      std::size_t count) noexcept {
  MultiplyLoop(sum_re, sum_im, x_re, x_im, h_re, h_im, count);
}

__attribute__((target("avx2,fma"))) void MultiplyAddWide(float* sum_re, float* sum_im,
                                                         const float* x_re, const float* x_im,
                                                         const float* h_re, const float* h_im,
                                                         std::size_t count) noexcept {
  MultiplyAddLoop(sum_re, sum_im, x_re, x_im, h_re, h_im, count);
}

__attribute__((target("avx2,fma"))) void MultiplyAddToWide(
    float* sum_re, float* sum_im, const float* base_re, const float* base_im, const float* x_re,
    const float* x_im, const float* h_re, const float* h_im, std::size_t count) noexcept {
  MultiplyAddToLoop(sum_re, sum_im, base_re, base_im, x_re, x_im, h_re, h_im, count);
}

Kernels ChooseKernels() {
  // Prepares the processor data the checks below read, as this runs during static initialisation.
  __builtin_cpu_init();
  // Both features are required, because the wide kernels are compiled for the pair.
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    return {MultiplyWide, MultiplyAddWide, MultiplyAddToWide};
  }
  return {MultiplyBaseline, MultiplyAddBaseline, MultiplyAddToBaseline};
}

#else

Kernels ChooseKernels() { return {MultiplyBaseline, MultiplyAddBaseline, MultiplyAddToBaseline}; }

#endif

// Chosen once, when the program starts.
const Kernels kKernels = ChooseKernels();

}  // namespace

void Multiply(float* sum_re, float* sum_im, const float* x_re, const float* x_im, const float* h_re,
              const float* h_im, std::size_t count) noexcept {
  kKernels.multiply(sum_re, sum_im, x_re, x_im, h_re, h_im, count);
}

// A count of 0 leaves the sum unchanged, and count need not be a multiple of the vector width.
void MultiplyAdd(float* sum_re, float* sum_im, const float* x_re, const float* x_im,
                 const float* h_re, const float* h_im, std::size_t count) noexcept {
  kKernels.multiply_add(sum_re, sum_im, x_re, x_im, h_re, h_im, count);
}

void MultiplyAddTo(float* sum_re, float* sum_im, const float* base_re, const float* base_im,
                   const float* x_re, const float* x_im, const float* h_re, const float* h_im,
                   std::size_t count) noexcept {
  kKernels.multiply_add_to(sum_re, sum_im, base_re, base_im, x_re, x_im, h_re, h_im, count);
}

}  // namespace dspsim
