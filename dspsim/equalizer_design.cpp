#include "dspsim/equalizer_design.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dspsim {

double DesiredGain(const BandGains& gains, double hz) {
  const double f = std::clamp(hz, 0.0, kSampleRateHz / 2);
  // The nearest edge between two bands, 1..15, if f is near one.
  const double edge = std::round(f / kBandWidthHz);
  const double offset = f - edge * kBandWidthHz;
  if (edge >= 1 && edge < kBandsPerChannel && std::abs(offset) < kEdgeHalfWidthHz) {
    const double below = gains[static_cast<std::size_t>(edge) - 1];
    const double above = gains[static_cast<std::size_t>(edge)];
    const double t = (offset + kEdgeHalfWidthHz) / (2 * kEdgeHalfWidthHz);
    const double rise = 0.5 - 0.5 * std::cos(std::numbers::pi * t);
    return below + (above - below) * rise;
  }
  const double band = std::clamp(std::ceil(f / kBandWidthHz), 1.0, double{kBandsPerChannel});
  return gains[static_cast<std::size_t>(band) - 1];
}

std::vector<double> KaiserWindow(std::size_t length, double beta) {
  std::vector<double> window(length, 1.0);
  if (length < 2) return window;
  const double half = static_cast<double>(length - 1) / 2;
  const double peak = std::cyl_bessel_i(0.0, beta);
  for (std::size_t n = 0; n < length; ++n) {
    const double r = (static_cast<double>(n) - half) / half;
    window[n] = std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / peak;
  }
  return window;
}

EqualizerDesigner::EqualizerDesigner()
    : grid_(kDesignGridSize),
      window_(KaiserWindow(kTapCount, kKaiserBeta)),
      response_(kDesignGridSize / 2 + 1) {}

std::vector<double> EqualizerDesigner::Design(const BandGains& gains) {
  const double bin_hz = kSampleRateHz / static_cast<double>(kDesignGridSize);
  for (std::size_t j = 0; j < response_.size(); ++j) {
    response_[j] = DesiredGain(gains, static_cast<double>(j) * bin_hz);
  }
  // A real response gives an impulse response even around sample 0, its
  // negative half at the end of the grid. Both halves are averaged so the
  // taps are exactly symmetric, and the phase exactly linear, despite
  // rounding in the transform.
  const auto impulse = grid_.Inverse(response_);
  const std::size_t centre = kTapCount / 2;
  std::vector<double> taps(kTapCount);
  taps[centre] = impulse[0];
  for (std::size_t m = 1; m <= centre; ++m) {
    const double tap = 0.5 * (impulse[m] + impulse[kDesignGridSize - m]) * window_[centre + m];
    taps[centre - m] = tap;
    taps[centre + m] = tap;
  }
  return taps;
}

}  // namespace dspsim
