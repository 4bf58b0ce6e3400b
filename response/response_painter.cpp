#include "response/response_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "equalizer/band_labels.h"

namespace response {

namespace {

constexpr double kGap = 6;
constexpr double kMarkerRadius = 3;
// Where both channels lie on each other, the left one is drawn first and
// wider, so that it shows as a blue edge around the red.
constexpr double kLeftMarkerRadius = 4.5;
constexpr double kLeftMeasuredWidth = 5;
// How far a measured point's marker reaches from its centre, its outline
// included: the plot's clip and the labels around it leave that much room,
// so the markers at 12000 Hz and on the "Mute" line are drawn whole.
constexpr double kMarkReach = kLeftMarkerRadius + kLeftMeasuredWidth / 2;
// From the frame's bottom edge to the foot of the turned frequency labels.
constexpr double kFrequencyLabelGap = kMarkReach + 2;
constexpr double kLegendSample = 28;
QColor colourOf(const PlotColours& colours, band::Channel channel) {
  return channel == band::Channel::Left ? colours.channels.left : colours.channels.right;
}

int legendRows(const FrequencyResponse& response) { return response.target ? 3 : 2; }

// Left draws round markers, right square ones, so the channels stay apart
// where their curves lie on each other and for readers who cannot tell the
// colours.
void drawMarker(QPainter& painter, const QPointF& at, band::Channel channel) {
  const double radius = channel == band::Channel::Left ? kLeftMarkerRadius : kMarkerRadius;
  const QRectF box(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius);
  if (channel == band::Channel::Left)
    painter.drawEllipse(box);
  else
    painter.drawRect(box);
}

QPen askedPen(const PlotColours& colours, band::Channel channel) {
  return QPen(colourOf(colours, channel), channel == band::Channel::Left ? 3 : 1);
}
QPen measuredPen(const PlotColours& colours, band::Channel channel) {
  return QPen(colourOf(colours, channel), channel == band::Channel::Left ? kLeftMeasuredWidth : 2);
}

// The imported curve, dashed; the left one wider, as its other lines.
QPen targetPen(const PlotColours& colours, band::Channel channel) {
  return QPen(colourOf(colours, channel), channel == band::Channel::Left ? 3 : 1.5, Qt::DashLine);
}

// The level axis is not to scale between its lowest tick and "Mute": the
// frame's sides are cut there and two slanted strokes mark the cut.
void drawAxisBreak(QPainter& painter, const PlotMapping& mapping, const PlotColours& colours) {
  const QRectF& area = mapping.area();
  const double at = mapping.breakAt();
  constexpr double kHalfGap = 4;
  constexpr double kStroke = 5;
  for (double x : {area.left(), area.right()}) {
    painter.fillRect(QRectF(x - kStroke, at - kHalfGap, 2 * kStroke, 2 * kHalfGap), colours.ground);
    painter.setPen(QPen(colours.text, 1));
    for (double y : {at - kHalfGap, at + kHalfGap})
      painter.drawLine(QPointF(x - kStroke, y + 2), QPointF(x + kStroke, y - 2));
  }
}

void drawGrid(QPainter& painter, const PlotMapping& mapping, const FrequencyResponse& response,
              const QFontMetricsF& metrics, const PlotColours& colours) {
  const QRectF& area = mapping.area();
  painter.setPen(QPen(colours.grid, 1));
  const std::vector<Tick> frequencies = frequencyTicks(mapping, response.samplingRate);
  const std::vector<Tick> levels = levelTicks(mapping);
  for (const Tick& tick : frequencies)
    painter.drawLine(QPointF(tick.at, area.top()), QPointF(tick.at, area.bottom()));
  for (const Tick& tick : levels)
    painter.drawLine(QPointF(area.left(), tick.at), QPointF(area.right(), tick.at));
  painter.setPen(QPen(colours.text, 1));
  painter.drawRect(area);
  drawAxisBreak(painter, mapping, colours);

  for (const Tick& tick : levels) {
    const QRectF cell(0, tick.at - metrics.height() / 2, area.left() - kGap, metrics.height());
    painter.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, tick.text);
  }
  // Frequency labels are turned to read upward, as the band labels of the
  // main window, so that all sixteen fit at any width.
  for (const Tick& tick : frequencies) {
    painter.save();
    painter.translate(tick.at, area.bottom() + kFrequencyLabelGap);
    painter.rotate(-90);
    const double width = metrics.horizontalAdvance(tick.text);
    painter.drawText(QPointF(-width, (metrics.ascent() - metrics.descent()) / 2), tick.text);
    painter.restore();
  }
  // The unit on the legend's first row, clear of the top level label.
  painter.drawText(QRectF(0, area.top() - 2 * kGap - legendRows(response) * metrics.height(),
                          area.left() - kGap, metrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("dB"));
}

void drawAsked(QPainter& painter, const PlotMapping& mapping, const FrequencyResponse& response,
               const PlotColours& colours, band::Channel channel) {
  painter.setBrush(Qt::NoBrush);
  painter.setPen(askedPen(colours, channel));
  painter.drawPolyline(askedSteps(mapping, response, channel));
}

void drawTarget(QPainter& painter, const PlotMapping& mapping, const FrequencyResponse& response,
                const PlotColours& colours, band::Channel channel) {
  painter.setBrush(Qt::NoBrush);
  painter.setPen(targetPen(colours, channel));
  painter.drawPolyline(targetLine(mapping, response, channel));
}

void drawMeasured(QPainter& painter, const PlotMapping& mapping, const FrequencyResponse& response,
                  const PlotColours& colours, band::Channel channel) {
  const QPolygonF measured = measuredLine(mapping, response, channel);
  painter.setPen(measuredPen(colours, channel));
  painter.drawPolyline(measured);
  painter.setBrush(colourOf(colours, channel));
  for (const QPointF& point : measured) drawMarker(painter, point, channel);
  painter.setBrush(Qt::NoBrush);
}

// Rows above the plot: measured on the first, asked on the second, the
// target on a third when there is one.
void drawLegend(QPainter& painter, const QRectF& area, const QFontMetricsF& metrics, int rows,
                const PlotColours& colours) {
  const double rowHeight = metrics.height();
  const double columnWidth =
      kLegendSample + kGap + metrics.horizontalAdvance("Right measured") + 3 * kGap;
  enum class Kind { Measured, Asked, Target };
  struct Entry {
    band::Channel channel;
    Kind kind;
    QString text;
  };
  const Entry entries[] = {{band::Channel::Left, Kind::Measured, QStringLiteral("Left measured")},
                           {band::Channel::Right, Kind::Measured, QStringLiteral("Right measured")},
                           {band::Channel::Left, Kind::Asked, QStringLiteral("Left asked")},
                           {band::Channel::Right, Kind::Asked, QStringLiteral("Right asked")},
                           {band::Channel::Left, Kind::Target, QStringLiteral("Left target")},
                           {band::Channel::Right, Kind::Target, QStringLiteral("Right target")}};
  for (int i = 0; i < 2 * rows; ++i) {
    const Entry& entry = entries[i];
    const double left = area.left() + (i % 2) * columnWidth;
    const double middle = area.top() - 2 * kGap - (rows - 0.5 - i / 2) * rowHeight;
    painter.setPen(entry.kind == Kind::Measured ? measuredPen(colours, entry.channel)
                   : entry.kind == Kind::Asked  ? askedPen(colours, entry.channel)
                                                : targetPen(colours, entry.channel));
    painter.drawLine(QPointF(left, middle), QPointF(left + kLegendSample, middle));
    if (entry.kind == Kind::Measured) {
      painter.setBrush(colourOf(colours, entry.channel));
      drawMarker(painter, QPointF(left + kLegendSample / 2, middle), entry.channel);
      painter.setBrush(Qt::NoBrush);
    }
    painter.setPen(colours.text);
    painter.drawText(QRectF(left + kLegendSample + kGap, middle - rowHeight / 2,
                            columnWidth - kLegendSample - kGap, rowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, entry.text);
  }
}

}  // namespace

PlotMapping plotMapping(const FrequencyResponse& response, const QRectF& bounds,
                        const QFont& font) {
  const QFontMetricsF metrics(font);
  const DbAxis axis = dbAxis(plottedLevels(response));
  double labelWidth = metrics.horizontalAdvance(QStringLiteral("Mute"));
  for (double db : {axis.top, axis.lowest})
    labelWidth = std::max(labelWidth, metrics.horizontalAdvance(QString::number(db)));
  const double nyquist = band::kBandsPerChannel * band::bandSpacing(response.samplingRate);
  const double frequencyWidth = metrics.horizontalAdvance(
      band::frequencyLabel(band::kBandsPerChannel, response.samplingRate));
  const QRectF area =
      bounds.adjusted(labelWidth + 2 * kGap, 3 * kGap + legendRows(response) * metrics.height(),
                      -3 * kGap, -(frequencyWidth + kFrequencyLabelGap + kGap));
  return PlotMapping(area, nyquist > 0 ? nyquist : 1, axis, response.scale);
}

PlotColours plotColours(const QColor& ground, const QColor& text) {
  // The grid lies between ground and text, near the ground: light grey on
  // white, dark grey on a dark ground.
  constexpr double kGridShare = 45.0 / 255.0;
  const auto mix = [](double from, double to) {
    return static_cast<int>(std::lround(from + kGridShare * (to - from)));
  };
  PlotColours colours;
  colours.ground = ground;
  colours.text = text;
  colours.grid = QColor(mix(ground.red(), text.red()), mix(ground.green(), text.green()),
                        mix(ground.blue(), text.blue()));
  colours.channels = channelColours(ground);
  return colours;
}

void paintResponse(QPainter& painter, const FrequencyResponse& response, const QRectF& bounds,
                   const QFont& font, std::optional<double> cursorHz, const PlotColours& colours) {
  painter.save();
  painter.fillRect(bounds, colours.ground);
  painter.setFont(font);
  painter.setPen(colours.text);
  if (response.measured.empty()) {
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextWordWrap, kNoTransferFunctionText);
    painter.restore();
    return;
  }
  painter.setRenderHint(QPainter::Antialiasing);
  const QFontMetricsF metrics(font);
  const PlotMapping mapping = plotMapping(response, bounds, font);
  drawGrid(painter, mapping, response, metrics, colours);
  if (cursorHz) {
    const double x = mapping.x(*cursorHz);
    painter.setPen(QPen(colours.text, 1, Qt::DotLine));
    painter.drawLine(QPointF(x, mapping.area().top()), QPointF(x, mapping.area().bottom()));
  }
  painter.setClipRect(
      mapping.area().adjusted(-kMarkReach - 1, -kMarkReach - 1, kMarkReach + 1, kMarkReach + 1));
  // The thin asked steps first: where a measured curve runs along the other
  // channel's steps, the curve stays on top.
  for (band::Channel channel : {band::Channel::Left, band::Channel::Right})
    drawAsked(painter, mapping, response, colours, channel);
  for (band::Channel channel : {band::Channel::Left, band::Channel::Right})
    drawTarget(painter, mapping, response, colours, channel);
  for (band::Channel channel : {band::Channel::Left, band::Channel::Right})
    drawMeasured(painter, mapping, response, colours, channel);
  painter.setClipping(false);
  drawLegend(painter, mapping.area(), metrics, legendRows(response), colours);
  painter.restore();
}

}  // namespace response
