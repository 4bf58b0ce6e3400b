#pragma once

#include <array>

#include "dspsim/filter/band_gains.h"

namespace dspsim {

// The level of the engine's output stage, ahead of the limiter: headroom for
// a curve that boosts, so that the curve itself does not drive into the
// limiter a sound that stayed below the ceiling.
struct OutputPreamp {
  enum class Mode {
    off,        // the level as the gains make it
    fixed,      // lowered by `db`
    automatic,  // lowered by the loudest band's boost, following the gains
    // raised or lowered by what the curve played before did to the
    // programme's level (level_match.h): a bypass at the curve's loudness
    matched,
  };
  Mode mode = Mode::off;
  double db = 0.0;  // fixed: the cut, at most 0
  bool operator==(const OutputPreamp&) const = default;
};

// The level the preamp plays at with both channels' band gains `gains`, in
// dB: 0 or less. Automatic, the loudest of the 32 bands comes out at unity
// (and a curve that only cuts is left as it is); both channels take the
// same level, so the balance between them stays as the gains set it.
// Matched, 0: the level comes from the sound, which the engine measures.
double PreampDb(const OutputPreamp& preamp, const std::array<BandGains, 2>& gains);

}  // namespace dspsim
