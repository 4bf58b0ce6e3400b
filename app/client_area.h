#pragma once

#include <QWidget>
#include <functional>

// The window's client area below the menu bar. It leaves its painting to the
// window, which draws the band labels straight onto it behind the controls.
class ClientArea final : public QWidget {
 public:
  // Paints `area`, the part of the client area that needs it.
  using PaintHandler = std::function<void(QPainter& painter, const QRect& area)>;
  ClientArea(QWidget* parent, PaintHandler paint);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PaintHandler paint_;
};
