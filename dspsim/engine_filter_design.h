#pragma once

#include <cstddef>
#include <vector>

#include "dspsim/audio_engine.h"
#include "dspsim/band_gains.h"
#include "dspsim/fftw_planner.h"

namespace dspsim {

// The equalizer's filter at any sample rate. The bands keep their
// frequencies, band k covering ((k - 1) * 750, k * 750] Hz, and band 16's
// gain holds from 11250 Hz up to half the rate. The design is the library's
// 24000 Hz one (DesiredGain sampled 1.46 Hz apart or finer, a Kaiser window of
// beta 13) stretched in time with the rate, so that its band edges keep their
// +-100 Hz steps and a band centre, 375 Hz from either edge, its gain.

// Taps of the filter at `sample_rate`: odd, the library's 1023 at 24000 Hz and
// in proportion at other rates, so the linear-phase delay is always 21.3 ms.
std::size_t EngineTapCount(double sample_rate);

// Minimum phase cannot follow a muted band into silence: its phase follows
// the logarithm of the magnitude, and a band far below its neighbours delays
// the sound around it. A muted band is designed at this level below the
// louder of its nearest unmuted neighbours (0 dB neighbours: -61 dB), which
// keeps the delay at its centre within 2 ms.
inline constexpr double kMinimumPhaseMuteDb = -61.0;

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

// Designs one channel's taps (EngineTapCount) for a rate. Holds the buffers of
// its transforms between designs; not thread-safe, used by one thread.
class EngineFilterDesigner {
 public:
  explicit EngineFilterDesigner(double sample_rate);

  std::size_t tap_count() const { return tap_count_; }
  // The delay of the linear-phase filter in samples (its centre tap).
  std::size_t linear_delay() const { return tap_count_ / 2; }

  std::vector<double> Design(const BandGains& gains, PhaseMode mode);
  // Symmetric about the centre tap: a constant delay of linear_delay().
  std::vector<double> LinearPhase(const BandGains& gains);
  // The magnitude of LinearPhase(MinimumPhaseGains(gains)) with the least
  // delay, by the real cepstrum.
  std::vector<double> MinimumPhase(const BandGains& gains);

 private:
  // The symmetric, windowed taps of a zero-phase `response` (Hz to gain).
  template <typename Response>
  std::vector<double> Symmetric(const Response& response);

  double sample_rate_;
  std::size_t tap_count_;
  std::vector<double> window_;
  const RealFftPlans& grid_plans_;
  const RealFftPlans& cepstrum_plans_;
  RealBuffer samples_;
  ComplexBuffer bins_;
};

}  // namespace dspsim
