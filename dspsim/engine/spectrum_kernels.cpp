/*
 * Multiplies complex numbers element by element, real and imaginary parts in separate arrays, and
 * adds the products either to a running sum in place or to a base whose total goes to another
 * array.
 */
#include "dspsim/engine/spectrum_kernels.h"

// The loader's choice between clones needs indirect functions, which only
// ELF platforms have.
#if defined(__x86_64__) && defined(__ELF__) && !defined(__clang__)
#define ZV_VECTOR_CLONES __attribute__((target_clones("arch=haswell", "default")))
#else
#define ZV_VECTOR_CLONES
#endif

namespace dspsim {

ZV_VECTOR_CLONES
void MultiplyAdd(float* __restrict sum_re, float* __restrict sum_im, const float* __restrict x_re,
                 const float* __restrict x_im, const float* __restrict h_re,
                 const float* __restrict h_im, std::size_t count) noexcept {
  for (std::size_t j = 0; j < count; ++j) {
    // For x = 1 + 2i and h = 3 + 4i this adds 3 - 8 = -5, and the imaginary sum gains 4 + 6 = 10.
    sum_re[j] += x_re[j] * h_re[j] - x_im[j] * h_im[j];
    sum_im[j] += x_re[j] * h_im[j] + x_im[j] * h_re[j];
  }
}

// The sums are written without being read, so they need no clearing first; __restrict forbids
// passing the base arrays as the sums.
ZV_VECTOR_CLONES
void MultiplyAddTo(float* __restrict sum_re, float* __restrict sum_im,
                   const float* __restrict base_re, const float* __restrict base_im,
                   const float* __restrict x_re, const float* __restrict x_im,
                   const float* __restrict h_re, const float* __restrict h_im,
                   std::size_t count) noexcept {
  for (std::size_t j = 0; j < count; ++j) {
    sum_re[j] = base_re[j] + x_re[j] * h_re[j] - x_im[j] * h_im[j];
    sum_im[j] = base_im[j] + x_re[j] * h_im[j] + x_im[j] * h_re[j];
  }
}

}  // namespace dspsim
