#include "app/band_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <utility>

#include "app/band_slider_accessible.h"
#include "equalizer/band_model.h"
#include "equalizer/channel_colours.h"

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

// The thumb shows the band's gain at a glance: the track's face darkened (or,
// on a dark face, lightened) until it stands out from the track by the
// contrast text needs, which keeps it well above the 3:1 that a control's
// parts need whatever shading the style gives the track.
QColor thumbColour(const QPalette& palette) {
  const QColor track = palette.color(QPalette::Window);
  const QColor farEnd = isDarkFace(track) ? QColor(Qt::white) : QColor(Qt::black);
  for (int step = 0; step <= 100; ++step) {
    const auto mix = [step](int from, int to) { return from + (to - from) * step / 100; };
    const QColor candidate(mix(track.red(), farEnd.red()), mix(track.green(), farEnd.green()),
                           mix(track.blue(), farEnd.blue()));
    if (contrastRatio(candidate, track) >= kTextContrast) return candidate;
  }
  return farEnd;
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
  QPainter painter(this);
  QStyleOptionSlider option;
  initStyleOption(&option);
  // The track in the window's face and the thumb in a colour chosen against
  // it: the style's own shades of grey set them apart by less than 1.5:1.
  const QRect groove =
      style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
  const QRect thumb =
      style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
  painter.fillRect(groove, palette().color(QPalette::Window));
  painter.fillRect(thumb.adjusted(1, 1, -1, -1), thumbColour(palette()));
  if (!hasFocus()) return;
  // Inside the slider's own rectangle, so that nothing of the layout moves;
  // the band 1 slider's aqua frame stays visible around it.
  const QColor mark = palette().color(QPalette::Highlight);
  const QRect area = rect();
  const int w = kFocusMarkWidth;
  painter.fillRect(QRect(area.left(), area.top(), area.width(), w), mark);
  painter.fillRect(QRect(area.left(), area.bottom() - w + 1, area.width(), w), mark);
  painter.fillRect(QRect(area.left(), area.top(), w, area.height()), mark);
  painter.fillRect(QRect(area.right() - w + 1, area.top(), w, area.height()), mark);
}
