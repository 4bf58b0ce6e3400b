#pragma once

#include <cstddef>

namespace dspsim {

// How loud one block of two channels is: the largest magnitude and the sum
// of squares (in double) over both channels' samples. The engine and the
// meters measure every block they pass, so these run on every sample of
// every cycle, in vector instructions. The maximum is exact; the sum differs
// from a sample by sample one only in double's rounding, far below the
// single precision the levels end in.
struct BlockLevels {
  double peak = 0.0;
  double squares = 0.0;
};

// Samples that are no number count as silence, as the engine plays them.
BlockLevels LevelsOf(const float* left, const float* right, std::size_t frames) noexcept;
BlockLevels LevelsOf(const double* left, const double* right, std::size_t frames) noexcept;

// The largest magnitude alone, of samples known to be numbers.
double PeakOf(const double* left, const double* right, std::size_t frames) noexcept;

}  // namespace dspsim
