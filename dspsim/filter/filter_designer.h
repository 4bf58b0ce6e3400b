#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

#include "dspsim/filter/band_gains.h"
#include "dspsim/filter/design_fft.h"
#include "dspsim/filter/phase_mode.h"

namespace dspsim {

// The equalizer's filter, one design for everything that filters: the
// library's 201 measurement (24000 Hz, linear phase) and the audio engine (any
// rate, either phase, under a window of its own length), so what plays is
// what "Read Tx Function" measures.
//
// The bands keep their frequencies at any rate, band k covering
// ((k - 1) * 750, k * 750] Hz, and band 16's gain holds from 11250 Hz up to
// half the rate. The response is sampled on a fine grid, turned into a
// zero-phase impulse response and cut to the taps by a Kaiser window; at
// other rates the design is the 24000 Hz one stretched in time, so its band
// edges keep their +-100 Hz steps and a band centre, 375 Hz from either edge,
// its gain.

// Taps at 24000 Hz: odd, so the symmetric (linear-phase) filter can take any
// gain at 0 Hz and at 12000 Hz alike. The delay is 511 samples, 21.3 ms.
inline constexpr std::size_t kTapCount = 1023;
// Frequency grid of the design at 24000 Hz: 16384 points, 1.46 Hz apart, fine
// enough that sampling the response there aliases nothing the window keeps.
// Other rates keep the grid as fine or finer.
inline constexpr std::size_t kDesignGridSize = 16384;
// The response goes from one band's gain to the next over +-100 Hz around the
// band edge, so a band centre, 375 Hz from either edge, sees its own gain.
inline constexpr double kEdgeHalfWidthHz = 100.0;
// Kaiser window shape: sidelobes near -130 dB and a main lobe of about
// +-100 Hz at kTapCount taps.
inline constexpr double kKaiserBeta = 13.0;

// Minimum phase cannot follow a muted band into silence: its phase follows
// the logarithm of the magnitude, and a band far below its neighbours delays
// the sound around it. A muted band is designed at this level below the
// louder of its nearest unmuted neighbours (0 dB neighbours: -61 dB), which
// keeps the delay at its centre within 2 ms.
inline constexpr double kMinimumPhaseMuteDb = -61.0;

// The response the filter is designed to: the band's gain inside each band,
// a raised-cosine step between neighbours within kEdgeHalfWidthHz of their
// common edge (the mean of both gains at the edge). 0 Hz is in band 1,
// 12000 Hz in band 16; frequencies outside 0..12000 Hz are clamped.
double DesiredGain(const BandGains& gains, double hz);

// Kaiser window of `length` points (odd, at least 1), peak 1 at the centre.
std::vector<double> KaiserWindow(std::size_t length, double beta);

// Taps of the filter at `sample_rate`: odd, kTapCount at 24000 Hz and in
// proportion at other rates, so the linear-phase delay is always 21.3 ms.
std::size_t FilterTapCount(double sample_rate);

// `gains` with every muted band raised to kMinimumPhaseMuteDb below the
// louder of its nearest unmuted bands on either side. All muted stays all
// muted.
BandGains MinimumPhaseGains(const BandGains& gains);

// The response the minimum-phase filter is designed to for `gains`, whose
// muted bands `raised` (MinimumPhaseGains) lifts: DesiredGain of `raised`,
// except that a step between a muted band and a sounding one lies wholly in
// the sounding band, from the edge to kEdgeHalfWidthHz * 2 beyond it. The
// sounding band's centre, 375 Hz from the edge, still sees its own gain.
double MinimumPhaseDesiredGain(const BandGains& gains, const BandGains& raised, double hz);

// Designs one channel's taps (FilterTapCount, or a count of the caller's)
// for a rate. Its transforms and their buffers are made at the first design
// that needs them (a linear-phase design never makes the minimum-phase
// one's when their sizes differ) and kept for the next designs, as a slider
// moved designs many in a row, until release(). Not thread-safe, used by one
// thread at a time.
class FilterDesigner {
 public:
  explicit FilterDesigner(double sampleRate);
  // `tapCount`: odd. The same response, windowed to that many taps.
  FilterDesigner(double sampleRate, std::size_t tapCount);

  double sampleRate() const { return sampleRate_; }
  std::size_t tapCount() const { return tapCount_; }
  // The delay of the linear-phase filter in samples (its centre tap).
  std::size_t linearDelay() const { return tapCount_ / 2; }

  std::vector<double> design(const BandGains& gains, PhaseMode mode);
  // Symmetric about the centre tap: a constant delay of linearDelay().
  std::vector<double> linearPhase(const BandGains& gains);
  // The magnitude of linearPhase(MinimumPhaseGains(gains)) with the least
  // delay, by the real cepstrum.
  std::vector<double> minimumPhase(const BandGains& gains);

  // Frees the transforms and their buffers (a few hundred kB at the finer
  // grids) until the next design makes them again: for a designer that
  // waits long between designs.
  void release();
  // The sizes of the transforms held, in the order they were made.
  std::vector<std::size_t> transformSizes() const;

 private:
  // The symmetric, windowed taps of a zero-phase `response` (Hz to gain).
  template <typename Response>
  std::vector<double> symmetric(const Response& response);

  DesignFft& transform(std::size_t size);

  double sampleRate_;
  std::size_t tapCount_;
  std::vector<double> window_;
  std::vector<std::unique_ptr<DesignFft>> transforms_;
  std::vector<double> samples_;
  std::vector<std::complex<double>> bins_;
};

}  // namespace dspsim
