/*
 * Picks one level for both channels by mode, with a fixed boost held to 0 dB.
 */
#include "dspsim/engine/output_preamp.h"

#include <algorithm>
#include <cmath>

namespace dspsim {

double PreampDb(const OutputPreamp& preamp, const std::array<BandGains, 2>& gains) {
  switch (preamp.mode) {
    case OutputPreamp::Mode::off:
    case OutputPreamp::Mode::matched:
      return 0.0;
    case OutputPreamp::Mode::fixed:
      return std::min(preamp.db, 0.0);
    case OutputPreamp::Mode::automatic: {
      // Starting from unity leaves a curve that only cuts at 0 dB; a loudest gain of 2 gives about
      // -6 dB.
      double loudest = 1.0;
      for (const BandGains& channel : gains) loudest = std::max(loudest, std::ranges::max(channel));
      return -20.0 * std::log10(loudest);
    }
  }
  return 0.0;
}

}  // namespace dspsim
