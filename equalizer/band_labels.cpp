#include "equalizer/band_labels.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <algorithm>
#include <optional>

namespace {

constexpr int kAbovePanel = 5;
constexpr int kBelowPanel = 25;
constexpr int kRightOfSlider = 2;
constexpr int kLabelPointSize = 8;
// Room around a turned text's cell for glyph edges that reach beyond it.
constexpr int kGlyphMargin = 2;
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
                                  const ChannelPlacement& right, const ChannelColours& colours) {
  std::vector<BandLabel> labels;
  labels.reserve(4 * band::kBandsPerChannel);
  for (int k = 1; k <= band::kBandsPerChannel; ++k) {
    addChannel(labels, k, samplingRate, left, colours.left);
    addChannel(labels, k, samplingRate, right, colours.right);
  }
  return labels;
}

QRect gainLabelStrip(const QRect& leftPanel, const QRect& rightPanel, int width) {
  // A text runs upward from the row of its origin, its foot; one row more
  // below the foot for the anti-aliased edge of the glyphs. Above the panels'
  // bottom edge the texts stand behind the panels, which hide them.
  const int panelsBottom =
      std::min(leftPanel.top() + leftPanel.height(), rightPanel.top() + rightPanel.height());
  const int foot =
      std::max(leftPanel.top() + leftPanel.height(), rightPanel.top() + rightPanel.height()) +
      kBelowPanel;
  return QRect(0, panelsBottom, width, foot - panelsBottom + 2);
}

void paintBandLabels(QPainter& painter, const std::vector<BandLabel>& labels,
                     const QFont& windowFont, const QColor& background, const QRect& area) {
  const QFont font = labelFont(windowFont);
  const QString fontKey = font.key();
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  std::optional<QFontMetrics> metrics;
  for (const BandLabel& label : labels) {
    // A cell reaches no further down than its foot, nor left of its origin,
    // by more than the margin: most texts outside `area` end here.
    if (area.top() > label.origin.y() + kGlyphMargin ||
        area.right() < label.origin.x() - kGlyphMargin)
      continue;
    // Each text is drawn turned once, onto its opaque cell, and kept: a
    // programming repaints the gain texts, and measuring and turning them
    // through the rasterizer every time cost more than the rest of the
    // repaint.
    const QString key = QStringLiteral("zv-band-label/%1/%2/%3/%4/%5")
                            .arg(label.text, fontKey, label.colour.name(), background.name())
                            .arg(ratio);
    QPixmap cell;
    if (!QPixmapCache::find(key, &cell)) {
      if (!metrics) metrics.emplace(font);
      const int length = metrics->horizontalAdvance(label.text);
      cell = QPixmap(QSize(metrics->height(), length) * ratio +
                     QSize(2 * kGlyphMargin, 2 * kGlyphMargin) * ratio);
      cell.setDevicePixelRatio(ratio);
      cell.fill(Qt::transparent);
      QPainter turned(&cell);
      turned.translate(kGlyphMargin, kGlyphMargin + length);
      turned.rotate(-90);  // text runs upward from the cell's foot
      turned.fillRect(QRect(0, 0, length, metrics->height()), background);
      turned.setFont(font);
      turned.setPen(label.colour);
      turned.drawText(QPoint(0, metrics->ascent()), label.text);
      turned.end();
      QPixmapCache::insert(key, cell);
    }
    // The cell with its margin; its foot is the text's origin.
    const QSize size = cell.deviceIndependentSize().toSize();
    const QRect extent(
        QPoint(label.origin.x() - kGlyphMargin, label.origin.y() + kGlyphMargin - size.height()),
        size);
    if (area.intersects(extent)) painter.drawPixmap(extent.topLeft(), cell);
  }
}
