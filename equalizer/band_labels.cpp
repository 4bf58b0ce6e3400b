#include "equalizer/band_labels.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kAbovePanel = 5;
constexpr int kBelowPanel = 25;
constexpr int kRightOfSlider = 2;
constexpr int kLabelPointSize = 8;
// Trailing blanks widen the opaque cell, so a shorter gain text covers the
// rest of a longer one drawn there before ("Mute" replaced by "0").
const QString kGainTextTail = QStringLiteral("   ");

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

void paintBandLabels(QPainter& painter, const std::vector<BandLabel>& labels,
                     const QFont& windowFont, const QColor& background) {
  QFont font = windowFont;
  font.setPointSize(kLabelPointSize);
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
