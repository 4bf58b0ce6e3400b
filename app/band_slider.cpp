#include "app/band_slider.h"

#include <QKeyEvent>
#include <utility>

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
