#pragma once

#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <span>
#include <vector>

#include "response/frequency_response.h"

// Where the frequency response lands on the plot: a pure mapping from Hz and
// dB to pixels, and the lines, ticks and labels drawn with it.
namespace response {

// The dB axis: ticks every `step` dB from `lowest` up to `top`; one step
// below `lowest` the floor, labelled "Mute", where silence (muted bands, a DSP
// that answers 0) is drawn. Between the two the axis is broken: the step is
// not to scale, and a level between `lowest` and kSilentDb is drawn in it in
// proportion to that range.
struct DbAxis {
  double top = 0;
  double lowest = 0;
  double step = 1;
  double floor() const { return lowest - step; }
};

// Levels below this are not ranged over: a muted band's measured curve dives
// far under the lowest gain a slider asks (-20 dB), and would squash the rest.
inline constexpr double kLowestRangedDb = -40;

// The axis for these levels: the ones at or above kLowestRangedDb, spread
// over at least 6 dB, ticked every 1, 2, 5, 10 or 20 dB (at most 8 steps),
// with one step of room above the highest and below the lowest.
DbAxis dbAxis(std::span<const double> levels);

// Every level of a response that the plot draws: both channels measured and
// asked.
std::vector<double> plottedLevels(const FrequencyResponse& response);

class PlotMapping {
 public:
  // `area` holds 0 Hz (kLogLowestHz on the logarithmic scale) at its left
  // edge, `maxHz` at its right edge, the axis' top at its top edge and the
  // floor at its bottom edge.
  PlotMapping(const QRectF& area, double maxHz, const DbAxis& axis,
              FrequencyScale scale = FrequencyScale::Linear);

  const QRectF& area() const { return area_; }
  const DbAxis& axis() const { return axis_; }
  double maxHz() const { return maxHz_; }
  FrequencyScale scale() const { return scale_; }

  // On the logarithmic scale, frequencies below kLogLowestHz (band 1 starts
  // at 0 Hz) lie on the left edge.
  double x(double hz) const;
  // Silence, -infinity included, sits on the floor; NaN stays NaN (nothing
  // to draw).
  double y(double db) const;
  // The middle of the break between the lowest level and the floor.
  double breakAt() const;
  // The frequency under column `x`, within 0..maxHz.
  double hzAt(double x) const;

 private:
  QRectF area_;
  double maxHz_;
  DbAxis axis_;
  FrequencyScale scale_;
};

struct Tick {
  double at = 0;  // x for a frequency tick, y for a level tick
  QString text;
};

// Linear: one vertical grid line at each band edge, labelled as the band
// labels are (750 ... 12000 Hz). Logarithmic: at 20, 50, 100, 200 ... 10000
// Hz, the last one with its unit.
std::vector<Tick> frequencyTicks(const PlotMapping& mapping, double samplingRate);
// The level ticks from the axis' lowest to its top, then the floor, "Mute".
std::vector<Tick> levelTicks(const PlotMapping& mapping);

// A channel's measured points, in order; points without a level are left out.
QPolygonF measuredLine(const PlotMapping& mapping, const FrequencyResponse& response,
                       band::Channel channel);
// A channel's target, one point a pixel column; empty without a target.
QPolygonF targetLine(const PlotMapping& mapping, const FrequencyResponse& response,
                     band::Channel channel);
// A channel's asked gains as steps: each band flat across its range.
QPolygonF askedSteps(const PlotMapping& mapping, const FrequencyResponse& response,
                     band::Channel channel);

}  // namespace response
