#pragma once

#include <QFont>
#include <QRectF>
#include <optional>

#include "equalizer/channel_colours.h"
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

// The plot's ground, its texts and frame, its grid, and the channels' blue
// and red. The defaults are black on white, as saved pictures are drawn;
// on the screen the plot takes the colour scheme's.
struct PlotColours {
  QColor ground{255, 255, 255};
  QColor text{0, 0, 0};
  QColor grid{210, 210, 210};
  ChannelColours channels;
};

// The colours of a plot on `ground` with texts in `text`: the grid between
// the two, near the ground, and the channels' colours as the main window
// shows them on that face (lightened on a dark one).
PlotColours plotColours(const QColor& ground, const QColor& text);

// The whole picture: grid, labels, legend, both channels' asked steps (thin)
// and measured curves (with markers), left in blue and right in red, and a
// cursor line at `cursorHz` when there is one. Without a measurement only
// kNoTransferFunctionText.
void paintResponse(QPainter& painter, const FrequencyResponse& response, const QRectF& bounds,
                   const QFont& font, std::optional<double> cursorHz = std::nullopt,
                   const PlotColours& colours = {});

}  // namespace response
