#pragma once

#include <QScrollBar>

// A vertical band slider: -60 at the top, 21 at the bottom, steps of 1.
// The scroll bar already clamps, stays silent when the value does not change
// and notifies synchronously otherwise; this adds the keyboard of a focused
// scroll bar (arrows and Page Up/Down by one, Home to the top, End to the
// bottom), a middle button that acts as the left one, a focus mark, and an
// accessible face that speaks in dB (band_slider_accessible.h).
class BandSlider final : public QScrollBar {
 public:
  // Width of the focus mark drawn along the slider's edges.
  static constexpr int kFocusMarkWidth = 2;

  explicit BandSlider(QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
