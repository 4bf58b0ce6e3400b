#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "dspsim/filter/real_fft.h"

namespace dspsim {

// The transfer function is read at i * 375 Hz, i = 1..32: the odd points are
// the band centres, the even ones the band edges, 32 is 12000 Hz.
inline constexpr int kTransferPointCount = 32;
inline constexpr std::size_t kTransferPointsPerRate = 2 * kTransferPointCount;

// The weight of the regulariser, relative to the stimulus' strongest bin: it
// only matters where the stimulus has next to no energy.
inline constexpr double kRegularisation = 1e-10;

// The FFT size of a measurement: a power of two that holds the whole linear
// convolution of the stimulus with the filter, and at least 64 so that every
// transfer point falls on a bin.
std::size_t MeasurementSize(std::size_t stimulus_length, std::size_t tap_count);

// Measures filters with one stimulus: runs the stimulus through a filter and
// divides the output's spectrum by the stimulus' at the transfer points,
// regularised as Y conj(X) / (|X|^2 + kRegularisation max |X|^2).
class TransferMeter {
 public:
  // `stimulus`: at least one sample, not all zero; `max_tap_count` sizes the FFT.
  TransferMeter(std::vector<double> stimulus, std::size_t max_tap_count);

  // |H| at the transfer points of the FIR filter `taps` (at most max_tap_count).
  std::array<double, kTransferPointCount> measure(std::span<const double> taps);

  const std::vector<double>& stimulus() const { return stimulus_; }
  std::size_t fftSize() const { return fft_.size(); }

 private:
  std::size_t bin(int point) const;

  std::vector<double> stimulus_;
  RealFft fft_;
  std::array<std::complex<double>, kTransferPointCount> stimulus_bins_{};
  double floor_ = 0.0;
};

}  // namespace dspsim
