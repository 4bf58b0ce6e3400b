#pragma once

#include <QFont>
#include <QRectF>
#include <optional>

#include "response/frequency_response.h"
#include "response/plot_geometry.h"

class QPainter;

// Draws the frequency response with QPainter, the same on the screen, into a
// PNG and into an SVG file.
namespace response {

inline const QString kNoTransferFunctionText = QStringLiteral("The DSP gave no transfer function");

// The mapping of a response drawn into `bounds` with `font`: room for the
// legend above the plot, the level labels left of it and the turned
// frequency labels below it.
PlotMapping plotMapping(const FrequencyResponse& response, const QRectF& bounds, const QFont& font);

// The whole picture on a white ground: grid, labels, legend, both channels'
// asked steps (thin) and measured curves (with markers), left in blue and
// right in red, and a cursor line at `cursorHz` when there is one. Without
// a measurement only kNoTransferFunctionText.
void paintResponse(QPainter& painter, const FrequencyResponse& response, const QRectF& bounds,
                   const QFont& font, std::optional<double> cursorHz = std::nullopt);

}  // namespace response
