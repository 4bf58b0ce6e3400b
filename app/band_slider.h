#pragma once

#include <QScrollBar>

// A vertical band slider: -60 at the top, 21 at the bottom, steps of 1.
// The scroll bar already clamps, stays silent when the value does not change
// and notifies synchronously otherwise; this adds the keyboard of a focused
// scroll bar: arrows and Page Up/Down by one, Home to the top, End to the
// bottom.
class BandSlider final : public QScrollBar {
 public:
  explicit BandSlider(QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
