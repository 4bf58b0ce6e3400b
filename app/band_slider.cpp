#include "app/band_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

#include "app/band_slider_accessible.h"
#include "equalizer/band_model.h"

namespace {

Qt::MouseButtons middleAsLeft(Qt::MouseButtons buttons) {
  if (!(buttons & Qt::MiddleButton)) return buttons;
  return (buttons & ~Qt::MouseButtons(Qt::MiddleButton)) | Qt::LeftButton;
}

// The event as the left button would have sent it. The scroll bar's own
// middle button jumps the thumb to the pointer, a move of up to 80 dB; the
// band sliders step by one for a click into the track, whichever button.
QMouseEvent asLeftButton(const QMouseEvent& event) {
  const Qt::MouseButton button =
      event.button() == Qt::MiddleButton ? Qt::LeftButton : event.button();
  return QMouseEvent(event.type(), event.position(), event.scenePosition(), event.globalPosition(),
                     button, middleAsLeft(event.buttons()), event.modifiers(),
                     event.pointingDevice());
}

bool involvesMiddle(const QMouseEvent& event) {
  return event.button() == Qt::MiddleButton || (event.buttons() & Qt::MiddleButton);
}

}  // namespace

BandSlider::BandSlider(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
  installBandSliderAccessibility();
  setRange(band::kTopPosition, band::kMutePosition);
  setSingleStep(1);
  setPageStep(1);
  setValue(0);
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::NoContextMenu);
}

void BandSlider::keyPressEvent(QKeyEvent* event) {
  static constexpr std::pair<int, SliderAction> kKeys[] = {
      {Qt::Key_Up, SliderSingleStepSub},   {Qt::Key_Left, SliderSingleStepSub},
      {Qt::Key_Down, SliderSingleStepAdd}, {Qt::Key_Right, SliderSingleStepAdd},
      {Qt::Key_PageUp, SliderPageStepSub}, {Qt::Key_PageDown, SliderPageStepAdd},
      {Qt::Key_Home, SliderToMinimum},     {Qt::Key_End, SliderToMaximum}};
  for (const auto& [key, action] : kKeys) {
    if (event->key() == key) {
      triggerAction(action);
      event->accept();
      return;
    }
  }
  QScrollBar::keyPressEvent(event);
}

void BandSlider::mousePressEvent(QMouseEvent* event) {
  if (!involvesMiddle(*event)) {
    QScrollBar::mousePressEvent(event);
    return;
  }
  QMouseEvent left = asLeftButton(*event);
  QScrollBar::mousePressEvent(&left);
  event->setAccepted(left.isAccepted());
}

void BandSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!involvesMiddle(*event)) {
    QScrollBar::mouseMoveEvent(event);
    return;
  }
  QMouseEvent left = asLeftButton(*event);
  QScrollBar::mouseMoveEvent(&left);
  event->setAccepted(left.isAccepted());
}

void BandSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!involvesMiddle(*event)) {
    QScrollBar::mouseReleaseEvent(event);
    return;
  }
  QMouseEvent left = asLeftButton(*event);
  QScrollBar::mouseReleaseEvent(&left);
  event->setAccepted(left.isAccepted());
}

void BandSlider::paintEvent(QPaintEvent* event) {
  QScrollBar::paintEvent(event);
  if (!hasFocus()) return;
  // Inside the slider's own rectangle, so that nothing of the layout moves;
  // the band 1 slider's aqua frame stays visible around it.
  QPainter painter(this);
  const QColor mark = palette().color(QPalette::Highlight);
  const QRect area = rect();
  const int w = kFocusMarkWidth;
  painter.fillRect(QRect(area.left(), area.top(), area.width(), w), mark);
  painter.fillRect(QRect(area.left(), area.bottom() - w + 1, area.width(), w), mark);
  painter.fillRect(QRect(area.left(), area.top(), w, area.height()), mark);
  painter.fillRect(QRect(area.right() - w + 1, area.top(), w, area.height()), mark);
}
