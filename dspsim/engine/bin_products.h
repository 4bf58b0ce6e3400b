#pragma once

#include <cstddef>

namespace dspsim {

// The convolution's loops over bins, on spectra kept as separate real and
// imaginary arrays (no array overlaps another). On x86-64 each has code for
// the baseline instruction set and for processors with AVX2 and FMA, and the
// program picks one for its processor when it starts; elsewhere they are
// plain loops the compiler vectorises for its target.

// sum = x * h, bin by bin.
void Multiply(float* sum_re, float* sum_im, const float* x_re, const float* x_im, const float* h_re,
              const float* h_im, std::size_t count) noexcept;

// sum += x * h, bin by bin.
void MultiplyAdd(float* sum_re, float* sum_im, const float* x_re, const float* x_im,
                 const float* h_re, const float* h_im, std::size_t count) noexcept;

// sum = base + x * h, bin by bin.
void MultiplyAddTo(float* sum_re, float* sum_im, const float* base_re, const float* base_im,
                   const float* x_re, const float* x_im, const float* h_re, const float* h_im,
                   std::size_t count) noexcept;

}  // namespace dspsim
