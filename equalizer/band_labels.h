#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <vector>

#include "equalizer/band_model.h"
#include "equalizer/channel_colours.h"

class QPainter;

// Where one channel's sliders stand, in window client coordinates.
struct ChannelPlacement {
  QRect panel;                                            // the channel's slider panel
  std::array<int, band::kBandsPerChannel> sliderLefts{};  // inside the panel
  std::array<int, band::kBandsPerChannel> positions{};
};

// One turned text: it starts at `origin` and runs upward; its cell reaches a
// line height to the right of the origin.
struct BandLabel {
  QPoint origin;
  QString text;
  QColor colour;
};

// The 64 texts in drawing order: for each band, the left frequency and gain
// texts, then the right ones. Frequencies sit 5 px above each panel, gains
// 25 px below it, 2 px right of the slider's left edge.
std::vector<BandLabel> bandLabels(double samplingRate, const ChannelPlacement& left,
                                  const ChannelPlacement& right,
                                  const ChannelColours& colours = {});

// The strip of a client area `width` wide in which the gain texts can be
// seen, whatever the slider positions: from the panels' bottom edge, behind
// which the texts rise, down to the texts' foot. The frequency texts never
// change once the window is shown, so repainting this strip renews every
// label that can change. Every gain text stands under its own panel.
QRect gainLabelStrip(const QRect& leftPanel, const QRect& rightPanel, int width);

// Draws the labels whose cells reach into `area` turned by 90 degrees on an
// opaque cell of `background`, in `windowFont` at 8 points. The turned cells
// are kept in the pixmap cache.
void paintBandLabels(QPainter& painter, const std::vector<BandLabel>& labels,
                     const QFont& windowFont, const QColor& background, const QRect& area);
