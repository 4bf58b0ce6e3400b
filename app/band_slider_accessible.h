#pragma once

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class BandSlider;

// What a screen reader is told about a band slider: a slider (not the scroll
// bar it is built on) whose value is the band's gain in dB, 60 at the top,
// -21 at Mute, with "Mute" as the value's text there. The scroll bar's own
// face would read its raw position, -60 at the top.
class BandSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit BandSliderAccessible(BandSlider* slider);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QString text(QAccessible::Text type) const override;

  QVariant currentValue() const override;
  void setCurrentValue(const QVariant& value) override;
  QVariant maximumValue() const override;
  QVariant minimumValue() const override;
  QVariant minimumStepSize() const override;

 private:
  BandSlider* slider() const;
};

// Makes Qt's accessibility ask for a BandSliderAccessible for every band
// slider; safe to call more than once.
void installBandSliderAccessibility();
