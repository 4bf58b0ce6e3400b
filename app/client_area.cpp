#include "app/client_area.h"

#include <QPainter>

ClientArea::ClientArea(QWidget* parent, PaintHandler paint)
    : QWidget(parent), paint_(std::move(paint)) {
  setAutoFillBackground(true);
}

void ClientArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint_(painter);
}
