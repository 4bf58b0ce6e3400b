/*
 * Measures a filter's magnitude response by comparing the spectra of its output and of the
 * stimulus. The constructor transforms the stimulus once and keeps its bins, so each measure call
 * only has to convolve and transform the output.
 */
#include "dspsim/library/transfer_meter.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "dspsim/filter/convolution.h"

namespace dspsim {

std::size_t MeasurementSize(std::size_t stimulus_length, std::size_t tap_count) {
  const std::size_t convolution = stimulus_length + std::max<std::size_t>(tap_count, 1) - 1;
  // For example, 1000 samples and 100 taps need 1099 points and get 2048.
  return std::bit_ceil(std::max(convolution, kTransferPointsPerRate));
}

// stimulus_ must stay declared before fft_, whose size is taken from the samples already moved in.
TransferMeter::TransferMeter(std::vector<double> stimulus, std::size_t max_tap_count)
    : stimulus_(std::move(stimulus)), fft_(MeasurementSize(stimulus_.size(), max_tap_count)) {
  const auto bins = fft_.forward(stimulus_);
  double peak_power = 0.0;
  for (const auto& bin : bins) peak_power = std::max(peak_power, std::norm(bin));
  // Never 0, so that a stimulus without energy reads as 0, not as NaN.
  floor_ = std::max(kRegularisation * peak_power, std::numeric_limits<double>::min());
  for (int point = 1; point <= kTransferPointCount; ++point) {
    stimulus_bins_[point - 1] = bins[bin(point)];
  }
}

std::size_t TransferMeter::bin(int point) const {
  // At size 2048 the step is 32 bins, so point 32 lands on bin 1024, half the rate.
  return static_cast<std::size_t>(point) * (fft_.size() / kTransferPointsPerRate);
}

std::array<double, kTransferPointCount> TransferMeter::measure(std::span<const double> taps) {
  const std::vector<double> output = Convolve(fft_, stimulus_, taps);
  const auto output_bins = fft_.forward(output);
  std::array<double, kTransferPointCount> magnitudes{};
  for (int point = 1; point <= kTransferPointCount; ++point) {
    const std::complex<double> x = stimulus_bins_[point - 1];
    const std::complex<double> y = output_bins[bin(point)];
    // Apart from the floor this is |y| / |x|: x = 2 and y = 1 give 2 / 4 = 0.5.
    magnitudes[point - 1] = std::abs(y * std::conj(x)) / (std::norm(x) + floor_);
  }
  return magnitudes;
}

}  // namespace dspsim
