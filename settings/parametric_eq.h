#pragma once

#include <QString>
#include <vector>

#include "equalizer/target_curve.h"

// Parametric equalizers as Equalizer APO's "Filter:" lines name them, the
// way AutoEq's ParametricEQ.txt and REW's filter settings write them:
// "Filter 1: ON PK Fc 105 Hz Gain 5.5 dB Q 0.70". Each filter is the biquad
// of the usual cookbook formulas at 48 kHz, where APO and the players
// these files are made for mostly run; several in a row add up in dB.

// The rate the filters are worked out at, and the highest frequency one
// may be set to there.
inline constexpr double kFilterRateHz = 48000;
inline constexpr double kHighestFilterHz = kFilterRateHz / 2;

// The Q a filter's line may give, and the one taken when it gives none
// (a Butterworth pass filter, a shelf of the cookbook's slope 1).
inline constexpr double kLowestFilterQ = 0.001;
inline constexpr double kHighestFilterQ = 1000;
inline constexpr double kDefaultFilterQ = 0.70710678118654752;

enum class FilterShape { kPeak, kLowShelf, kHighShelf, kLowPass, kHighPass };

struct ParametricFilter {
  FilterShape shape = FilterShape::kPeak;
  // The cookbook's f0: a peak's centre, a shelf's mid-point (where it has
  // half its gain), a pass filter's corner.
  double hz = 1000;
  double gainDb = 0;  // none for a pass filter
  double q = kDefaultFilterQ;
};

// What one "Filter:" line asks for. Skipped: OFF, as APO skips it, or
// REW's empty slot "ON None". Unread: a type this reader does not know
// (`type` names it), which the import reports rather than drops in silence.
struct FilterLineRead {
  enum class Outcome { kFilter, kSkipped, kUnread, kError };
  Outcome outcome = Outcome::kError;
  ParametricFilter filter;  // kFilter
  QString type;             // kUnread
  int position = 0;         // kError: where in the line, from 1
  QString what;             // kError
};

// Reads the part of `line` after its "Filter N:" (from index `from`):
// ON or OFF, the type, then Fc (Hz), Gain (dB) and Q, or BW Oct in place
// of Q. PK takes Fc, Gain and Q; LSC and HSC Fc as the mid-point, Gain and
// an optional Q; LS and HS the same with Fc as the shelf's corner, |Gain| / 80
// decades from the mid-point toward the shelf (where the slope of a shelf
// of slope 1 meets its gain); LP, HP, LPQ and HPQ Fc and an optional Q.
// A gain beyond `largestLevelDb` either way is refused.
FilterLineRead readFilterLine(const QString& line, int from, int largestLevelDb);

// The filter's level at `hz` in dB, held to `largestLevelDb` either way (a
// pass filter has no level at all at 0 Hz or at half the rate).
double filterLevelDb(const ParametricFilter& filter, double hz, int largestLevelDb);

// Filters in a row as a curve: their levels added, at frequencies close
// enough (1/96 octave from 0.25 Hz to 20 kHz) that the straight lines of a
// curve between them stand off the filters by less than 0.01 dB for the Qs
// of AutoEq's and REW's files (up to 5). No filters: flat.
band::TargetCurve curveOfFilters(const std::vector<ParametricFilter>& filters, int largestLevelDb);
