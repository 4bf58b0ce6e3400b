/*
 * Speaks for a band slider to assistive technology in dB. Qt asks the registered factory for an
 * interface; reads negate the scroll bar's position, and a write negates the gain back.
 */
#include "app/band_slider_accessible.h"

#include "app/band_slider.h"
#include "equalizer/band_model.h"

namespace {

// Position -60 is a gain of 60 dB, position 21 one of -21 dB.
int gainOf(int position) { return -position; }
int positionOf(int gain) { return -gain; }

QAccessibleInterface* bandSliderFactory(const QString&, QObject* object) {
  // BandSlider declares no Q_OBJECT, so its class name reads as its base's; the cast tells it from
  // a plain scroll bar.
  if (auto* slider = dynamic_cast<BandSlider*>(object)) return new BandSliderAccessible(slider);
  return nullptr;
}

}  // namespace

BandSliderAccessible::BandSliderAccessible(BandSlider* slider)
    : QAccessibleWidget(slider, QAccessible::Slider) {}

BandSlider* BandSliderAccessible::slider() const { return static_cast<BandSlider*>(widget()); }

void* BandSliderAccessible::interface_cast(QAccessible::InterfaceType type) {
  // Cast before the conversion to void*, because the value interface is a second base with its own
  // address.
  if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QString BandSliderAccessible::text(QAccessible::Text type) const {
  if (type == QAccessible::Value) return band::gainText(slider()->value());
  return QAccessibleWidget::text(type);
}

QVariant BandSliderAccessible::currentValue() const { return gainOf(slider()->value()); }

// A set from a screen reader moves the slider as the operator's own move
// would: it programs the DSP.
void BandSliderAccessible::setCurrentValue(const QVariant& value) {
  slider()->setValue(positionOf(value.toInt()));
}

QVariant BandSliderAccessible::maximumValue() const { return gainOf(band::kTopPosition); }
QVariant BandSliderAccessible::minimumValue() const { return gainOf(band::kMutePosition); }
QVariant BandSliderAccessible::minimumStepSize() const { return 1; }

void installBandSliderAccessibility() {
  // The static's initialiser runs once, so further sliders do not register the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(bandSliderFactory);
    return true;
  }();
  (void)installed;
}
