#pragma once

#include <array>
#include <vector>

#include "dsp/gain_vector.h"

// A wished-for frequency response (a headphone correction, say) and how
// closely sixteen bands can follow it. The curve runs in straight lines
// between its points on a logarithmic frequency axis and stays flat beyond
// its first and last point, the way Equalizer APO reads a GraphicEQ line.
namespace band {

// The DSP's bands are 750 Hz wide whatever rate it plays at: band k covers
// ((k - 1) x 750, k x 750] Hz, band 1 from 0 Hz, and band 16 holds on above
// 12000 Hz up to half the rate.
inline constexpr double kBandWidthHz = 750;

struct CurvePoint {
  double hz = 0;
  double db = 0;
};

struct TargetCurve {
  // Frequencies above 0 and rising. No points: flat at 0 dB.
  std::vector<CurvePoint> points;

  double at(double hz) const;
  // The mean in dB over lo..hi Hz on a linear frequency axis (each hertz
  // counts alike, as each hertz of a band gets its gain).
  double meanOver(double lo, double hi) const;
};

// Two curves added, as two equalizers in a row: the points of both, each
// holding the sum of both curves there (still straight between them).
TargetCurve sumOf(const TargetCurve& a, const TargetCurve& b);
// All the curves added, as that many equalizers in a row; no curves: flat.
// Added in pairs, then pairs of sums, so each point takes part in about
// log2(n) sums: adding them one by one to a running sum costs n^2 for n
// curves of a point each.
TargetCurve sumOfAll(std::vector<TargetCurve> curves);
// The curve moved up by `db` everywhere.
TargetCurve raisedBy(const TargetCurve& curve, double db);

using BandLevels = std::array<double, kBandsPerChannel>;

// Each band's mean of the curve over its 750 Hz.
BandLevels bandMeans(const TargetCurve& curve);

// How far the sixteen band gains stand from the curve between 20 Hz and
// the top of band 16, on a logarithmic frequency axis (each octave counts
// alike, as it is heard and drawn): the root mean square and the largest
// deviation in dB, and where the largest is (0 Hz where none stands off).
// The DSP measures up to that top at the stimulus rate, and the response
// window draws no further; above it band 16's gain holds on.
struct CurveFit {
  double rmsDb = 0;
  double largestDb = 0;
  double largestHz = 0;
};

inline constexpr double kFitLowestHz = 20;
inline constexpr double kFitHighestHz = kBandsPerChannel * kBandWidthHz;

CurveFit fitOf(const TargetCurve& curve, const BandLevels& bandGainsDb);

// The band 1..16 whose 750 Hz hold `hz`; band 16 above 12000 Hz.
int bandHolding(double hz);

}  // namespace band
