/*
 * Paints the picture for a tray state at several sizes and bundles them into one QIcon.
 * TrayIconPicture calls Draw once per size, and Draw takes its fill from Background and adds white
 * strokes chosen by the state. Nothing is cached, so a call paints every size again.
 */
#include "tray/tray_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

using tray::TrayIcon;

QColor Background(TrayIcon icon) {
  switch (icon) {
    case TrayIcon::kPlaying:
      return QColor(0x2e, 0x8b, 0x57);
    case TrayIcon::kBypassed:
      return QColor(0x70, 0x70, 0x70);
    case TrayIcon::kLimiting:
      return QColor(0xd9, 0x8a, 0x00);
    case TrayIcon::kNotInPath:
      return QColor(0xb0, 0x30, 0x30);
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new state is left out.
  return Qt::black;
}

QPixmap Draw(TrayIcon icon, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 16 x 16 grid, scaled to the size asked for.
  painter.scale(size / 16.0, size / 16.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Background(icon));
  painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);

  QPen pen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  if (icon == TrayIcon::kBypassed) {
    painter.drawLine(QPointF(3, 8), QPointF(13, 8));
    return pixmap;
  }
  // A boost in the lows and a dip in the highs, as a curve often has.
  QPainterPath curve(QPointF(3, 9));
  curve.cubicTo(QPointF(5, 9), QPointF(5, 5), QPointF(7, 5));
  curve.cubicTo(QPointF(9, 5), QPointF(9, 11), QPointF(11, 11));
  curve.cubicTo(QPointF(12, 11), QPointF(12.5, 9), QPointF(13, 9));
  painter.drawPath(curve);
  // With the 1.6 wide pen this line covers y 2.4 to 4.0, and the curve's peak at y 5 begins at
  // 4.2, so the strokes stay apart.
  if (icon == TrayIcon::kLimiting) painter.drawLine(QPointF(3, 3.2), QPointF(13, 3.2));
  if (icon == TrayIcon::kNotInPath) painter.drawLine(QPointF(3.5, 12.5), QPointF(12.5, 3.5));
  return pixmap;
}

}  // namespace

QIcon TrayIconPicture(TrayIcon which) {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(Draw(which, size));
  return icon;
}
