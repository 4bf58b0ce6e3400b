/*
 * Fills its background, then passes each paint's painter and exposed rectangle to the callback it
 * holds.
 */
#include "app/client_area.h"

#include <QPaintEvent>
#include <QPainter>

ClientArea::ClientArea(QWidget* parent, PaintHandler paint)
    : QWidget(parent), paint_(std::move(paint)) {
  setAutoFillBackground(true);
}

void ClientArea::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  paint_(painter, event->rect());
}
