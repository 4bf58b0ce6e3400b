#include "app/band_slider.h"

#include <QKeyEvent>

#include "equalizer/band_model.h"

BandSlider::BandSlider(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
  setRange(band::kTopPosition, band::kMutePosition);
  setSingleStep(1);
  setPageStep(1);
  setValue(0);
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::NoContextMenu);
}

void BandSlider::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
      triggerAction(SliderSingleStepSub);
      break;
    case Qt::Key_Down:
    case Qt::Key_Right:
      triggerAction(SliderSingleStepAdd);
      break;
    case Qt::Key_PageUp:
      triggerAction(SliderPageStepSub);
      break;
    case Qt::Key_PageDown:
      triggerAction(SliderPageStepAdd);
      break;
    case Qt::Key_Home:
      triggerAction(SliderToMinimum);
      break;
    case Qt::Key_End:
      triggerAction(SliderToMaximum);
      break;
    default:
      QScrollBar::keyPressEvent(event);
      return;
  }
  event->accept();
}
