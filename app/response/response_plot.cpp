/*
 * Paints the frequency response and snaps the pointer to the nearest measured frequency. Mouse
 * events and setResponse only change the stored response or cursor and ask for a repaint;
 * paintEvent then draws both together.
 */
#include "app/response/response_plot.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "response/response_painter.h"

ResponsePlot::ResponsePlot(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt sends move events only while a mouse button is held.
  setMouseTracking(true);
  setAccessibleName(QStringLiteral("Frequency response plot"));
}

void ResponsePlot::setResponse(const response::FrequencyResponse& response) {
  response_ = response;
  if (response_.measured.empty()) cursorHz_.reset();
  update();
}

QSize ResponsePlot::sizeHint() const { return {720, 440}; }
QSize ResponsePlot::minimumSizeHint() const { return {320, 240}; }

void ResponsePlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The plot follows the colour scheme, so a dark one gets a dark plot.
  response::paintResponse(
      painter, response_, rect(), font(), cursorHz_,
      response::plotColours(palette().color(QPalette::Base), palette().color(QPalette::Text)));
}

void ResponsePlot::mouseMoveEvent(QMouseEvent* event) {
  // With no points min_element would return the end, which must not be dereferenced below.
  if (response_.measured.empty()) return;
  const response::PlotMapping mapping = response::plotMapping(response_, rect(), font());
  const double hz = mapping.hzAt(event->position().x());
  // Nearness is counted in hertz on either axis scale: between points at 100 and 200, a pointer at
  // 140 takes 100.
  const auto nearest = std::min_element(
      response_.measured.begin(), response_.measured.end(),
      [hz](const auto& a, const auto& b) { return std::abs(a.hz - hz) < std::abs(b.hz - hz); });
  if (cursorHz_ != nearest->hz) {
    cursorHz_ = nearest->hz;
    update();
  }
  // Sent even when the cursor stays put, so a readout replaced in the meantime is filled again.
  emit pointed(nearest->hz);
}

void ResponsePlot::leaveEvent(QEvent*) {
  cursorHz_.reset();
  update();
  emit pointerLeft();
}
