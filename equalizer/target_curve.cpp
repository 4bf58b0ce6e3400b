#include "equalizer/target_curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace band {

namespace {

// Where the fit looks: enough points that no band edge or curve point
// between them changes the figures by more than their last shown decimal.
constexpr int kFitPoints = 4000;

// The integral of the straight line (on the log axis) from `a` to `b` over
// lo..hi, lo and hi between a.hz and b.hz. On that stretch the level is
// a.db + slope x ln(f / a.hz), and f ln f - f integrates ln f.
double segmentIntegral(const CurvePoint& a, const CurvePoint& b, double lo, double hi) {
  const double slope = (b.db - a.db) / std::log(b.hz / a.hz);
  const auto primitive = [&](double f) { return f * std::log(f / a.hz) - f; };
  return a.db * (hi - lo) + slope * (primitive(hi) - primitive(lo));
}

}  // namespace

double TargetCurve::at(double hz) const {
  if (points.empty()) return 0;
  if (hz <= points.front().hz) return points.front().db;
  if (hz >= points.back().hz) return points.back().db;
  const auto after = std::upper_bound(points.begin(), points.end(), hz,
                                      [](double f, const CurvePoint& p) { return f < p.hz; });
  const CurvePoint& a = *(after - 1);
  const CurvePoint& b = *after;
  return a.db + (b.db - a.db) * std::log(hz / a.hz) / std::log(b.hz / a.hz);
}

double TargetCurve::meanOver(double lo, double hi) const {
  if (points.empty()) return 0;
  if (!(hi > lo)) return at(lo);
  double sum = 0;
  const double first = points.front().hz;
  const double last = points.back().hz;
  if (lo < first) sum += points.front().db * (std::min(hi, first) - lo);
  if (hi > last) sum += points.back().db * (hi - std::max(lo, last));
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const double from = std::max(lo, points[i].hz);
    const double to = std::min(hi, points[i + 1].hz);
    if (to > from) sum += segmentIntegral(points[i], points[i + 1], from, to);
  }
  return sum / (hi - lo);
}

TargetCurve sumOf(const TargetCurve& a, const TargetCurve& b) {
  std::vector<double> frequencies;
  for (const TargetCurve* curve : {&a, &b})
    for (const CurvePoint& p : curve->points) frequencies.push_back(p.hz);
  std::sort(frequencies.begin(), frequencies.end());
  frequencies.erase(std::unique(frequencies.begin(), frequencies.end()), frequencies.end());
  TargetCurve sum;
  for (double hz : frequencies) sum.points.push_back({hz, a.at(hz) + b.at(hz)});
  return sum;
}

TargetCurve sumOfAll(std::vector<TargetCurve> curves) {
  if (curves.empty()) return {};
  while (curves.size() > 1) {
    std::vector<TargetCurve> sums;
    sums.reserve((curves.size() + 1) / 2);
    for (size_t i = 0; i + 1 < curves.size(); i += 2)
      sums.push_back(sumOf(curves[i], curves[i + 1]));
    if (curves.size() % 2 == 1) sums.push_back(std::move(curves.back()));
    curves = std::move(sums);
  }
  return std::move(curves.front());
}

TargetCurve raisedBy(const TargetCurve& curve, double db) {
  TargetCurve raised = curve;
  // A flat curve has no points to move: one point holds the level.
  if (raised.points.empty()) raised.points.push_back({1000, 0});
  for (CurvePoint& p : raised.points) p.db += db;
  return raised;
}

BandLevels bandMeans(const TargetCurve& curve) {
  BandLevels means{};
  for (int k = 1; k <= kBandsPerChannel; ++k)
    means[k - 1] = curve.meanOver((k - 1) * kBandWidthHz, k * kBandWidthHz);
  return means;
}

int bandHolding(double hz) {
  if (!(hz > kBandWidthHz)) return 1;
  return std::min(static_cast<int>(std::ceil(hz / kBandWidthHz)), kBandsPerChannel);
}

CurveFit fitOf(const TargetCurve& curve, const BandLevels& bandGainsDb) {
  CurveFit fit;
  double sumOfSquares = 0;
  const double octaves = std::log2(kFitHighestHz / kFitLowestHz);
  for (int i = 0; i < kFitPoints; ++i) {
    // The last point held to the range's top, which rounding could pass.
    const double hz =
        std::min(kFitHighestHz, kFitLowestHz * std::exp2(octaves * i / (kFitPoints - 1)));
    const double deviation = bandGainsDb[bandHolding(hz) - 1] - curve.at(hz);
    sumOfSquares += deviation * deviation;
    if (std::abs(deviation) > std::abs(fit.largestDb)) {
      fit.largestDb = deviation;
      fit.largestHz = hz;
    }
  }
  fit.rmsDb = std::sqrt(sumOfSquares / kFitPoints);
  return fit;
}

}  // namespace band
