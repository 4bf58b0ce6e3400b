/*
 * Converts a frequency response into plot coordinates. plottedLevels gathers the levels, dbAxis
 * chooses a range and step from them, and a PlotMapping built on that axis places Hz and dB within
 * the area. The tick and line functions take their positions from this mapping, so ticks and
 * curves agree only when they are given the same one. Not-a-number means nothing to draw, while
 * -infinity is a real level that lands on the floor.
 */
#include "response/plot_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace response {

namespace {

constexpr double kMinimumSpanDb = 6;
constexpr int kMostSteps = 8;
constexpr std::array<double, 5> kSteps = {1, 2, 5, 10, 20};

double levelOf(const MeasuredPoint& point, band::Channel channel) {
  return channel == band::Channel::Left ? point.leftDb : point.rightDb;
}

}  // namespace

DbAxis dbAxis(std::span<const double> levels) {
  double low = 0;
  double high = 0;
  bool any = false;
  for (double level : levels) {
    // Skipping -infinity here keeps muted bands from stretching the axis; they are still drawn, on
    // the floor.
    if (!std::isfinite(level) || level < kLowestRangedDb) continue;
    // The first level kept replaces the initial zeros, so 0 dB is not forced into the range.
    low = any ? std::min(low, level) : level;
    high = any ? std::max(high, level) : level;
    any = true;
  }
  // Also covers the case of no usable level: 0 and 0 widen to -3 and 3, which gives an axis from
  // -4 to 4 in steps of 1.
  if (high - low < kMinimumSpanDb) {
    const double middle = (low + high) / 2;
    low = middle - kMinimumSpanDb / 2;
    high = middle + kMinimumSpanDb / 2;
  }
  const double span = high - low;
  const auto fits = [span](double step) { return span / step <= kMostSteps; };
  const auto found = std::find_if(kSteps.begin(), kSteps.end(), fits);
  // A span above 160 dB fits no step and takes the largest, with more than 8 steps.
  const double step = found == kSteps.end() ? kSteps.back() : *found;
  // Levels from -20 to 0 span 20 dB, so the step is 5, the top 5 and the lowest tick -25. Adding
  // or taking a step after rounding keeps a level that is itself on a tick off the edge. As no
  // level below -40 is ranged over, the lowest tick never falls under -60, well above kSilentDb,
  // which the division in PlotMapping::y relies on.
  return {(std::floor(high / step) + 1) * step, (std::ceil(low / step) - 1) * step, step};
}

std::vector<double> plottedLevels(const FrequencyResponse& response) {
  std::vector<double> levels;
  for (const MeasuredPoint& point : response.measured) {
    levels.push_back(point.leftDb);
    levels.push_back(point.rightDb);
  }
  for (int position : response.asked) levels.push_back(askedDecibels(position));
  if (response.target) {
    // Where the target turns, within the plot, and at its ends.
    const double nyquist = band::kBandsPerChannel * band::bandSpacing(response.samplingRate);
    for (const band::TargetCurve* curve : {&response.target->left, &response.target->right}) {
      levels.push_back(curve->at(0));
      levels.push_back(curve->at(nyquist));
      // Points past the last band edge lie outside the plot and must not stretch its axis.
      for (const band::CurvePoint& point : curve->points)
        if (point.hz <= nyquist) levels.push_back(point.db);
    }
  }
  return levels;
}

PlotMapping::PlotMapping(const QRectF& area, double maxHz, const DbAxis& axis, FrequencyScale scale)
    : area_(area), maxHz_(maxHz), axis_(axis), scale_(scale) {}

double PlotMapping::x(double hz) const {
  // Needs a maxHz other than 0; the logarithmic branch needs one above kLogLowestHz. From 20 to
  // 12000 Hz, about 490 Hz lies halfway across there.
  if (scale_ == FrequencyScale::Linear) return area_.left() + hz / maxHz_ * area_.width();
  const double from = std::max(hz, kLogLowestHz);
  return area_.left() +
         std::log(from / kLogLowestHz) / std::log(maxHz_ / kLogLowestHz) * area_.width();
}

double PlotMapping::y(double db) const {
  if (std::isnan(db)) return db;
  const auto scaled = [this](double level) {
    return area_.top() + (axis_.top - level) / (axis_.top - axis_.floor()) * area_.height();
  };
  if (db >= axis_.lowest) return scaled(db);
  // Caught before the interpolation below, which would carry -infinity into the coordinate.
  if (db <= kSilentDb) return area_.bottom();
  const double lowest = scaled(axis_.lowest);
  // With an axis from 5 down to -25, its floor at -30 and an area 350 high, the lowest tick is 300
  // below the top edge; -72.5 dB is halfway from -25 to -120 and so lands at 325.
  return lowest + (axis_.lowest - db) / (axis_.lowest - kSilentDb) * (area_.bottom() - lowest);
}

double PlotMapping::breakAt() const { return (y(axis_.lowest) + area_.bottom()) / 2; }

// Inverts x(); columns outside the area are clamped to its edges, so the logarithmic scale gives
// no less than kLogLowestHz.
double PlotMapping::hzAt(double x) const {
  if (!(area_.width() > 0)) return 0;
  const double share = std::clamp((x - area_.left()) / area_.width(), 0.0, 1.0);
  if (scale_ == FrequencyScale::Linear) return share * maxHz_;
  return kLogLowestHz * std::pow(maxHz_ / kLogLowestHz, share);
}

std::vector<Tick> frequencyTicks(const PlotMapping& mapping, double samplingRate) {
  std::vector<Tick> ticks;
  if (mapping.scale() == FrequencyScale::Logarithmic) {
    // Multiplying by 2, 5 and 10 instead of 1, 2 and 5 starts the ticks at 20 and yields each
    // power of ten once.
    for (double decade = 10; decade < mapping.maxHz(); decade *= 10)
      for (double step : {2.0, 5.0, 10.0})
        if (decade * step <= mapping.maxHz())
          ticks.push_back({mapping.x(decade * step), QString::number(decade * step)});
    if (!ticks.empty()) ticks.back().text += QStringLiteral(" Hz");
    return ticks;
  }
  const int spacing = band::bandSpacing(samplingRate);
  for (int k = 1; k <= band::kBandsPerChannel; ++k)
    ticks.push_back({mapping.x(k * spacing), band::frequencyLabel(k, samplingRate)});
  return ticks;
}

std::vector<Tick> levelTicks(const PlotMapping& mapping) {
  const DbAxis& axis = mapping.axis();
  std::vector<Tick> ticks;
  // Counted in steps, so that no rounding of the sum drops the top tick.
  const int steps = static_cast<int>(std::lround((axis.top - axis.lowest) / axis.step));
  for (int i = 0; i <= steps; ++i) {
    const double db = axis.lowest + i * axis.step;
    ticks.push_back({mapping.y(db), QString::number(db)});
  }
  ticks.push_back({mapping.y(-std::numeric_limits<double>::infinity()), QStringLiteral("Mute")});
  return ticks;
}

QPolygonF measuredLine(const PlotMapping& mapping, const FrequencyResponse& response,
                       band::Channel channel) {
  QPolygonF line;
  for (const MeasuredPoint& point : response.measured) {
    const double level = levelOf(point, channel);
    // A skipped point leaves no gap: its neighbours become adjacent in the polygon.
    if (!std::isnan(level)) line << QPointF(mapping.x(point.hz), mapping.y(level));
  }
  return line;
}

QPolygonF targetLine(const PlotMapping& mapping, const FrequencyResponse& response,
                     band::Channel channel) {
  QPolygonF line;
  if (!response.target) return line;
  const QRectF& area = mapping.area();
  // The extra half pixel, cut back by the min below, lets a fractional width end on the right
  // edge: 100.7 gets a last point at 100.7, while 100.3 stops at 100.
  for (double x = area.left(); x <= area.right() + 0.5; x += 1) {
    const double column = std::min(x, area.right());
    line << QPointF(column, mapping.y(targetAt(response, channel, mapping.hzAt(column))));
  }
  return line;
}

QPolygonF askedSteps(const PlotMapping& mapping, const FrequencyResponse& response,
                     band::Channel channel) {
  QPolygonF steps;
  const int spacing = band::bandSpacing(response.samplingRate);
  for (int k = 1; k <= band::kBandsPerChannel; ++k) {
    const double y = mapping.y(askedDecibels(response.asked[band::wordIndex(channel, k)]));
    // Neighbouring bands share an x at their common edge, so the line through the points rises or
    // falls vertically there.
    steps << QPointF(mapping.x((k - 1) * spacing), y) << QPointF(mapping.x(k * spacing), y);
  }
  return steps;
}

}  // namespace response
