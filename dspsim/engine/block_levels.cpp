#include "dspsim/engine/block_levels.h"

#include <bit>
#include <cstdint>

#include "dspsim/engine/vector_clones.h"

// This file is built with reassociation allowed (CMakeLists.txt): without it
// no compiler vectorises a floating point sum, as that reorders its
// additions. Nothing else here depends on the order of operations.

namespace dspsim {

namespace {

// The magnitude of a number as the bits of its absolute value, which order
// as the magnitudes do, and 0 for infinities and NaNs: integer masks,
// compares and maxima, where floating point ones would branch per sample.
__attribute__((always_inline)) inline std::uint32_t MagnitudeBits(float x) noexcept {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x) & 0x7fffffffu;
  return bits < 0x7f800000u ? bits : 0u;
}

__attribute__((always_inline)) inline std::uint64_t MagnitudeBits(double x) noexcept {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x) & 0x7fffffffffffffffull;
  return bits < 0x7ff0000000000000ull ? bits : 0u;
}

// Inlined into each build of the functions below (vector_clones.h), so that
// each has the loop in its own instruction set.
template <typename Sample, typename Bits>
__attribute__((always_inline)) inline BlockLevels LevelsOfSamples(const Sample* __restrict left,
                                                                  const Sample* __restrict right,
                                                                  std::size_t frames) noexcept {
  Bits peak = 0;
  double squares = 0.0;
  for (std::size_t i = 0; i < frames; ++i) {
    const Bits l = MagnitudeBits(left[i]), r = MagnitudeBits(right[i]);
    peak = peak < l ? l : peak;
    peak = peak < r ? r : peak;
    // A float squared is exact in double.
    const double dl = std::bit_cast<Sample>(l), dr = std::bit_cast<Sample>(r);
    squares += dl * dl + dr * dr;
  }
  return {std::bit_cast<Sample>(peak), squares};
}

}  // namespace

ZV_VECTOR_CLONES
BlockLevels LevelsOf(const float* left, const float* right, std::size_t frames) noexcept {
  return LevelsOfSamples<float, std::uint32_t>(left, right, frames);
}

ZV_VECTOR_CLONES
BlockLevels LevelsOf(const double* left, const double* right, std::size_t frames) noexcept {
  return LevelsOfSamples<double, std::uint64_t>(left, right, frames);
}

ZV_VECTOR_CLONES
double PeakOf(const double* __restrict left, const double* __restrict right,
              std::size_t frames) noexcept {
  std::uint64_t peak = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint64_t l = std::bit_cast<std::uint64_t>(left[i]) & 0x7fffffffffffffffull;
    const std::uint64_t r = std::bit_cast<std::uint64_t>(right[i]) & 0x7fffffffffffffffull;
    peak = peak < l ? l : peak;
    peak = peak < r ? r : peak;
  }
  return std::bit_cast<double>(peak);
}

}  // namespace dspsim
