#include "equalizer/band_labels.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kAbovePanel = 5;
constexpr int kBelowPanel = 25;
constexpr int kRightOfSlider = 2;
constexpr int kLabelPointSize = 8;
// Trailing blanks widen the opaque cell, so a shorter gain text covers the
// rest of a longer one drawn there before ("Mute" replaced by "0").
const QString kGainTextTail = QStringLiteral("   ");

QFont labelFont(const QFont& windowFont) {
  QFont font = windowFont;
  font.setPointSize(kLabelPointSize);
  return font;
}

void addChannel(std::vector<BandLabel>& labels, int k, double samplingRate,
                const ChannelPlacement& channel, const QColor& colour) {
  const int x = channel.panel.left() + channel.sliderLefts[k - 1] + kRightOfSlider;
  labels.push_back({QPoint(x, channel.panel.top() - kAbovePanel),
                    band::frequencyLabel(k, samplingRate), colour});
  labels.push_back({QPoint(x, channel.panel.top() + channel.panel.height() + kBelowPanel),
                    band::gainText(channel.positions[k - 1]) + kGainTextTail, colour});
}

}  // namespace

std::vector<BandLabel> bandLabels(double samplingRate, const ChannelPlacement& left,
                                  const ChannelPlacement& right) {
  std::vector<BandLabel> labels;
  labels.reserve(4 * band::kBandsPerChannel);
  for (int k = 1; k <= band::kBandsPerChannel; ++k) {
    addChannel(labels, k, samplingRate, left, kLeftChannelColour);
    addChannel(labels, k, samplingRate, right, kRightChannelColour);
  }
  return labels;
}

QRect gainLabelStrip(const QRect& leftPanel, const QRect& rightPanel, int width,
                     const QFont& windowFont) {
  const QFontMetrics metrics(labelFont(windowFont));
  int widestCell = 0;
  for (int position = band::kTopPosition; position <= band::kMutePosition; ++position) {
    widestCell =
        std::max(widestCell, metrics.horizontalAdvance(band::gainText(position) + kGainTextTail));
  }
  // A text runs upward from the row of its origin, its foot; one row more
  // below the foot for the anti-aliased edge of the glyphs.
  const int foot =
      std::max(leftPanel.top() + leftPanel.height(), rightPanel.top() + rightPanel.height()) +
      kBelowPanel;
  return QRect(0, foot - widestCell, width, widestCell + 2);
}

void paintBandLabels(QPainter& painter, const std::vector<BandLabel>& labels,
                     const QFont& windowFont, const QColor& background) {
  const QFont font = labelFont(windowFont);
  const QFontMetrics metrics(font);
  painter.save();
  painter.setFont(font);
  for (const BandLabel& label : labels) {
    painter.save();
    painter.translate(label.origin);
    painter.rotate(-90);  // text runs upward from the origin
    const QRect cell(0, 0, metrics.horizontalAdvance(label.text), metrics.height());
    painter.fillRect(cell, background);
    painter.setPen(label.colour);
    painter.drawText(QPoint(0, metrics.ascent()), label.text);
    painter.restore();
  }
  painter.restore();
}
