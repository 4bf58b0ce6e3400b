#pragma once

#include <span>
#include <vector>

#include "dspsim/filter/real_fft.h"

namespace dspsim {

// The linear convolution of `x` and `h`, x.size() + h.size() - 1 samples
// (none when either is empty), by fast convolution on `fft`. fft.size() must
// hold the whole result; a shorter transform would wrap its tail round and
// the result is cut to fft.size().
std::vector<double> Convolve(RealFft& fft, std::span<const double> x, std::span<const double> h);

}  // namespace dspsim
