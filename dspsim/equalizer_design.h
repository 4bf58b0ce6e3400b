#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "dspsim/band_gains.h"
#include "dspsim/real_fft.h"

namespace dspsim {

// Filter taps: odd, so the symmetric (linear-phase) filter can take any gain
// at 0 Hz and at 12000 Hz alike. The delay is 511 samples, 21.3 ms.
inline constexpr std::size_t kTapCount = 1023;
// Frequency grid of the design: 16384 points over the sampling rate, 1.46 Hz
// apart, fine enough that sampling the response there aliases nothing the
// window keeps.
inline constexpr std::size_t kDesignGridSize = 16384;
// The response goes from one band's gain to the next over +-100 Hz around the
// band edge, so a band centre, 375 Hz from either edge, sees its own gain.
inline constexpr double kEdgeHalfWidthHz = 100.0;
// Kaiser window shape: sidelobes near -130 dB and a main lobe of about
// +-100 Hz at kTapCount taps.
inline constexpr double kKaiserBeta = 13.0;

// The response the filter is designed to: the band's gain inside each band,
// a raised-cosine step between neighbours within kEdgeHalfWidthHz of their
// common edge (the mean of both gains at the edge). 0 Hz is in band 1,
// 12000 Hz in band 16; frequencies outside 0..12000 Hz are clamped.
double DesiredGain(const BandGains& gains, double hz);

// Kaiser window of `length` points (odd, at least 1), peak 1 at the centre.
std::vector<double> KaiserWindow(std::size_t length, double beta);

// Designs a channel's linear-phase FIR from its 16 band gains by frequency
// sampling: DesiredGain on the fine grid, an inverse FFT to the zero-phase
// impulse response, kTapCount taps of it around 0, times the Kaiser window.
// Holds the grid's FFT plans and the window between designs.
class EqualizerDesigner {
 public:
  EqualizerDesigner();

  // kTapCount taps, symmetric about the centre tap.
  std::vector<double> Design(const BandGains& gains);

 private:
  RealFft grid_;
  std::vector<double> window_;
  std::vector<std::complex<double>> response_;
};

}  // namespace dspsim
